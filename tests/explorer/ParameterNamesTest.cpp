/*
 * Checks that ParameterNames cuts a catalogue's parameter list at the two characters "=&" and
 * trims nothing.
 */
#include "explorer/ParameterNames.h"

#include <gtest/gtest.h>

namespace {

struct NamesCase {
    QString list;
    QStringList names;
};

// A lone "=" or "&" belongs to the name: "p1=" stays whole, and "a==&b" gives "a=" and "b".
TEST(ParameterNames, SplitsAtEverySeparatorKeepingEmptyPieces) {
    const NamesCase cases[] = {
        {"p1=&p2=&p3=&p4", {"p1", "p2", "p3", "p4"}},
        {"", {""}},
        {"p1", {"p1"}},
        {"p1=", {"p1="}},
        {"p1=&", {"p1", ""}},
        {"=&p2", {"", "p2"}},
        {"p1=&p2=", {"p1", "p2="}},
        {"=&", {"", ""}},
        {"a=&=&b", {"a", "", "b"}},
        {" a =& b ", {" a ", " b "}},
        {"a&b=c", {"a&b=c"}},
        {"a=&&b", {"a", "&b"}},
        {"a==&b", {"a=", "b"}},
        {"status=&pic", {"status", "pic"}},
    };
    for (const NamesCase& c : cases) {
        SCOPED_TRACE(c.list.toStdString());
        EXPECT_EQ(ParameterNames::split(c.list), c.names);
    }
}

}  // namespace
