/*
 * Checks the data a publish call is built from, without any network. With a picture the result is
 * a list of parts, the file first and the status second, the status left as typed. Without one it
 * is a form with the single key status, whose value is already percent-encoded. The printer for
 * parts makes a failed comparison show kind, name, value and content type.
 */
#include "publish/PublishDictionary.h"

#include <gtest/gtest.h>

// Found by GoogleTest beside the type, for readable failures.
void PrintTo(const FormPart& p, std::ostream* os) {
    *os << (p.kind == FormPart::Kind::Text ? "text " : "file ") << p.name.toStdString() << '='
        << p.value.toStdString() << ' ' << p.contentType.toStdString();
}

namespace {

TEST(PublishDictionary, WithPictureTheFileThenTheStatusAsTyped) {
    struct Case {
        const char* name;
        QString type, location, status;
        FormPart pic;
    };
    // The type decides the content type of the file part. One that is not known, such as "p|ng" or
    // an empty one, gives image/unknow, and that spelling is part of what is checked. Empty input
    // is not refused at this stage.
    const Case cases[] = {
        {"jpg", "jpg", "C:\\p\\x.jpg", "hello", FormPart::file("pic", "C:\\p\\x.jpg", "jpg")},
        {"bar in the status", "png", "/tmp/a.png", QStringLiteral("价格|涨了"),
         FormPart::file("pic", "/tmp/a.png", "png")},
        {"bars in type and path",
         "p|ng",
         "/tmp/a|b.png",
         "a|b|c",
         {FormPart::Kind::File, "pic", "/tmp/a|b.png", "image/unknow"}},
        {"empty boxes", "", "", "", {FormPart::Kind::File, "pic", "", "image/unknow"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Publish::buildPublishParts(c.type, c.location, c.status),
                  (FormParts{c.pic, FormPart::text("status", c.status)}));
    }
}

TEST(PublishDictionary, WithoutPictureOnlyTheEncodedStatus) {
    // Encoding works on the UTF-8 bytes, so é becomes %C3%A9 and an emoji four escapes. Letters,
    // digits and "-", "_", ".", "~" stay as they are, and a space becomes %20 rather than "+". An
    // empty status still gives an entry.
    const QPair<QString, QString> cases[] = {
        {QStringLiteral("café"), "caf%C3%A9"},
        {QStringLiteral("你好"), "%E4%BD%A0%E5%A5%BD"},
        {QStringLiteral("😀"), "%F0%9F%98%80"},
        {"50%25off", "50%2525off"},
        {"1+1=2", "1%2B1%3D2"},
        {"a&b=c", "a%26b%3Dc"},
        {"see http://q.lo/a%20b?x=1 ", "see%20http%3A%2F%2Fq.lo%2Fa%2520b%3Fx%3D1%20"},
        {"A-z_0.9~", "A-z_0.9~"},
        {"", ""},
    };
    for (const auto& [status, encoded] : cases) {
        SCOPED_TRACE(status.toStdString());
        const ParamDict form = Publish::buildPublishForm(status);
        ASSERT_EQ(form.count(), 1);
        EXPECT_EQ(form.key(0), QStringLiteral("status"));
        EXPECT_EQ(form.item(0), encoded);
    }
}

}  // namespace
