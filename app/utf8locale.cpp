#include "utf8locale.h"

#include <clocale>
#include <cstdlib>
#include <string>

#include <langinfo.h>
#include <strings.h>

namespace {

bool IsUtf8(const char *codeset)
{
    return strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0;
}

} // namespace

void UseUtf8Locale()
{
    // A locale that is not installed leaves the one in effect, "C".
    std::setlocale(LC_ALL, "");
    if (IsUtf8(nl_langinfo(CODESET)))
        return;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        return;
    // The application object sets the locale from the environment again,
    // so the switch has to be made there. LC_ALL would override it: its
    // value goes to each of the other parts instead.
    if (const char *all = std::getenv("LC_ALL"); all && *all) {
        const std::string locale = all;
        for (const char *part : {"LC_COLLATE", "LC_MONETARY", "LC_NUMERIC", "LC_TIME", "LC_MESSAGES", "LC_PAPER",
                                 "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"})
            setenv(part, locale.c_str(), 1);
        unsetenv("LC_ALL");
    }
    setenv("LC_CTYPE", "C.UTF-8", 1);
}
