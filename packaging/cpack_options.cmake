# Read by cpack: the package's members and files carry the build's one time,
# whatever cpack's environment says.
set(ENV{SOURCE_DATE_EPOCH} ${CPACK_KVR305_SOURCE_DATE_EPOCH})
