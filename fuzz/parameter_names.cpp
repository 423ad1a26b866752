// ParameterNames::split: the names joined again with "=&" give the list back,
// no name holds the separator, and a list without it is one name.
#include <QStringList>
#include <cstddef>
#include <cstdint>

#include "explorer/ParameterNames.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString list = FuzzInput::text(
        data, size, {u"=&", u"=", u"&", u"a", u"status", u" ", u"\u4E2D", u"\xD83D", u"|"});
    const QStringList names = ParameterNames::split(list);
    const std::string what = "list " + FuzzCheck::shown(list);
    FUZZ_CHECK(!names.isEmpty(), "no names for " + what);
    FUZZ_CHECK(names.join(QStringLiteral("=&")) == list,
               "joined back " + FuzzCheck::shown(names.join(QStringLiteral("=&"))) + ", " + what);
    for (const QString& name : names)
        FUZZ_CHECK(!name.contains(QStringLiteral("=&")),
                   "name " + FuzzCheck::shown(name) + ", " + what);
    if (!list.contains(QStringLiteral("=&")))
        FUZZ_CHECK(names.size() == 1, "split a list without separator, " + what);
    return 0;
}
