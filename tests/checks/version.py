#!/usr/bin/env python3
"""Configures a build folder again with another version and another time,
builds and packs it, and finds that version, and the date of that time,
wherever a release says them: in the Debian package's control file,
changelog entry, manual page and AppStream release, or in the Windows
program's manifest, version resource and header, its portable archive and
its installer.

    version.py SCRATCH TOOLCHAIN VERSION EPOCH

SCRATCH is a build folder of the shipped targets (the reproducibility test
leaves one); TOOLCHAIN the CMake toolchain file it was made with, or "none"
for Linux.
"""
import glob
import gzip
import io
import os
import struct
import subprocess
import sys
import tarfile
import time
import xml.etree.ElementTree as ElementTree
import zipfile

scratch, toolchain, version, epoch_text = sys.argv[1:]
epoch = int(epoch_text)
utc = time.gmtime(epoch)
failures = []


def check(what, found, expected):
    if found == expected:
        print(f"{what}: {found!r}")
    else:
        failures.append(f"{what}: {found!r}, expected {expected!r}")


def one_file(pattern):
    matches = glob.glob(os.path.join(scratch, pattern))
    if len(matches) != 1:
        sys.exit(f"not one file {pattern} in {scratch} but {matches}")
    return matches[0]


def build():
    environment = dict(os.environ, SOURCE_DATE_EPOCH=str(epoch))
    run = lambda *command, **where: subprocess.run(command, env=environment, check=True,
                                                     stdout=subprocess.DEVNULL, **where)
    run("cmake", f"-DKVR305_VERSION={version}", scratch)
    run("cmake", "--build", scratch, "-j", "2")
    run("cpack", cwd=scratch)


def utf16_value(data, key):
    """The text after a key of a version resource's string table."""
    marker = (key + "\0").encode("utf-16-le")
    at = data.find(marker)
    if at < 0:
        return None
    at += len(marker)
    while data[at:at + 2] == b"\0\0":
        at += 2
    end = at
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[at:end].decode("utf-16-le")


def fixed_version(data):
    """FILEVERSION and PRODUCTVERSION of the VS_FIXEDFILEINFO block."""
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    if at < 0:
        return None
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<4I", data, at + 8)
    as_text = lambda ms, ls: f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
    return as_text(file_ms, file_ls), as_text(product_ms, product_ls)


def header_time(data):
    """The TimeDateStamp of a PE file's COFF header."""
    (pe,) = struct.unpack_from("<I", data, 0x3C)
    assert data[pe:pe + 4] == b"PE\0\0"
    (stamp,) = struct.unpack_from("<I", data, pe + 8)
    return stamp


def check_windows():
    architecture = "win64" if glob.glob(os.path.join(scratch, "*-win64.zip")) else "win32"
    four = f"{version}.0"
    with zipfile.ZipFile(one_file(f"KVR305-{version}-{architecture}.zip")) as archive:
        folder = f"KVR305-{version}-{architecture}/"
        check("the archive's files", sorted(archive.namelist()), [folder + "KVR305.exe", folder + "LICENSE.txt"])
        # To the two seconds a zip stores.
        check("the archive's times", {info.date_time for info in archive.infolist()},
              {(*utc[:5], utc[5] // 2 * 2)})
        program = archive.read(folder + "KVR305.exe")
        licence = archive.read(folder + "LICENSE.txt").decode()
    check("the licence's title", licence.splitlines()[0], f"KVR305 {version}")
    check("the manifest's identity", f'name="KVR305" version="{four}"'.encode() in program, True)
    check("the program's fixed version", fixed_version(program), (four, four))
    check("the program's FileVersion", utf16_value(program, "FileVersion"), version)
    check("the program's ProductVersion", utf16_value(program, "ProductVersion"), version)
    check("the program's header time", header_time(program), epoch)

    with open(one_file(f"KVR305-{version}-{architecture}-setup.exe"), "rb") as installer_file:
        installer = installer_file.read()
    check("the installer's fixed version", fixed_version(installer), (four, four))
    check("the installer's ProductVersion", utf16_value(installer, "ProductVersion"), version)


def check_linux():
    deb = one_file(f"kvr305_{version}-1_*.deb")
    control = subprocess.run(["dpkg-deb", "--field", deb, "Version"], check=True,
                             capture_output=True, text=True).stdout.strip()
    check("the package's version", control, f"{version}-1")
    tar_stream = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], check=True, capture_output=True).stdout
    with tarfile.open(fileobj=io.BytesIO(tar_stream)) as tar:
        check("the package's file times", {member.mtime for member in tar.getmembers()}, {epoch})
        read = lambda path: tar.extractfile("./usr/share/" + path).read()
        changelog = gzip.decompress(read("doc/kvr305/changelog.Debian.gz")).decode().splitlines()
        manual = gzip.decompress(read("man/man1/KVR305.1.gz")).decode().splitlines()
        metainfo = ElementTree.fromstring(read("metainfo/org.kvr305.KVR305.metainfo.xml"))
    check("the changelog's entry", changelog[0], f"kvr305 ({version}-1) unstable; urgency=medium")
    trailer = next(line for line in changelog if line.startswith(" -- "))
    check("the changelog's date", trailer.split("  ")[-1], time.strftime("%a, %d %b %Y %H:%M:%S +0000", utc))
    check("the manual page's title", manual[0],
          f'.TH KVR305 1 "{time.strftime("%B %Y", utc)}" "KVR305 {version}" "User Commands"')
    release = metainfo.find("releases/release")
    check("the AppStream release", (release.get("version"), release.get("date")),
          (version, time.strftime("%Y-%m-%d", utc)))


build()
if toolchain == "none":
    check_linux()
else:
    check_windows()
for failure in failures:
    print(failure, file=sys.stderr)
sys.exit(1 if failures else 0)
