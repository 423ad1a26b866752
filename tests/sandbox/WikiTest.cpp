/*
 * Checks the shipped method catalogue and the server's wiki pages against apiMethods(), the one
 * list both must agree with. The catalogue is read as raw bytes, split into lines and fields, and
 * compared line by line with what catalogueLine() produces. Pages are fetched over HTTP and cut
 * the way the documentation view cuts them, so a change of markup that would break that view fails
 * here first.
 */
#include <QFile>
#include <fstream>
#include <sstream>

#include "sandbox/ApiMethods.h"
#include "sandbox/WireText.h"
#include "tests/support/SandboxFixture.h"

namespace {

using Wiki = SandboxFixture;

// Binary mode keeps line ends as they are, which the LF check depends on. A file that cannot be
// opened records a failure and yields an empty string.
std::string readFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Empty pieces are kept, so n separators give n + 1 pieces: "a||b" becomes "a", "" and "b". The
// catalogue needs this to hold its field count when a field is empty.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        pieces.push_back(text.substr(start, at == std::string::npos ? at : at - start));
        if (at == std::string::npos) return pieces;
        start = at + 1;
    }
}

// What the documentation view cuts out: from just after the heading through
// the first "</table>" after it, the lazy match of its pattern.
std::string cutOut(const std::string& page) {
    const std::string heading = "请求参数</span></h2>";
    const size_t start = page.find(heading);
    if (start == std::string::npos) return {};
    const size_t end = page.find("</table>", start);
    if (end == std::string::npos) return {};
    const size_t from = start + heading.size();
    // The 8 is the length of "</table>", so the closing tag is part of the result. When the
    // heading or the tag is not found, the result is empty.
    return page.substr(from, end + 8 - from);
}

TEST_F(Wiki, ShippedCatalogueIsWellFormedAndMatchesTheServer) {
    const std::string text = readFile(QUILLO_CATALOGUE_SOURCE);
    // Must stop the test on an empty file, because back() and size() - 1 below need at least one
    // character.
    ASSERT_FALSE(text.empty());
    EXPECT_TRUE(WireText::decodeUtf8(text).has_value()) << "not UTF-8";
    EXPECT_EQ(text.find('\r'), std::string::npos) << "LF line ends only";
    EXPECT_EQ(text.back(), '\n');
    // The final LF is dropped first; otherwise split() would add an empty last line and the count
    // would be one too high.
    std::vector<std::string> lines = split(text.substr(0, text.size() - 1), '\n');
    ASSERT_EQ(lines.size(), apiMethods().size());
    bool hasPostmul = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        const std::vector<std::string> fields = split(lines[i], '|');
        ASSERT_EQ(fields.size(), 5u);
        EXPECT_FALSE(fields[0].empty());
        EXPECT_EQ(fields[1].find(".json"), std::string::npos);
        EXPECT_TRUE(fields[3] == "get" || fields[3] == "post" || fields[3] == "postmul");
        EXPECT_EQ(fields[4], "/wiki/" + fields[1]);
        // Comparing by index makes the order of the lines count as well as their content.
        EXPECT_EQ(lines[i], catalogueLine(apiMethods()[i]));
        // Notes whether a multipart method other than t/add_pic is listed.
        hasPostmul = hasPostmul || (fields[3] == "postmul" && fields[1] != "t/add_pic");
    }
    EXPECT_TRUE(hasPostmul);
    EXPECT_NE(text.find("|t/add|status"), std::string::npos);
    EXPECT_NE(text.find("|t/add_pic|status=&pic|postmul|"), std::string::npos);
}

TEST_F(Wiki, BuildPutsTheCatalogueBesideThePrograms) {
    EXPECT_EQ(readFile(QUILLO_CATALOGUE_BESIDE_PROGRAM), readFile(QUILLO_CATALOGUE_SOURCE));
}

TEST_F(Wiki, EveryMethodHasAPageWhoseFirstTableIsItsParameters) {
    for (const ApiMethod& method : apiMethods()) {
        SCOPED_TRACE(method.path);
        const auto res = client().Get(method.docPath().c_str());
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
        const std::string& page = res->body;
        // Walks over each LF and requires a CR before it; at > 0 keeps at - 1 from wrapping when
        // the page starts with LF.
        for (size_t at = page.find('\n'); at != std::string::npos; at = page.find('\n', at + 1))
            ASSERT_TRUE(at > 0 && page[at - 1] == '\r') << "bare LF at " << at;
        EXPECT_NE(page.find("<h2><span>请求参数</span></h2>"), std::string::npos);

        const std::string table = cutOut(page);
        ASSERT_FALSE(table.empty());
        EXPECT_EQ(table.rfind("</table>"), table.size() - 8);
        // Together with the check above, the first and the last closing tag are the same one, at
        // the very end of the cut.
        EXPECT_EQ(table.find("</table>"), table.size() - 8);   // one table only
        EXPECT_NE(table.find("\r\n<tr>"), std::string::npos);  // spans lines
        // access_token is required on each method's page, whatever method.params holds.
        EXPECT_NE(table.find("<td>access_token</td>"), std::string::npos);
        for (const ApiParam& param : method.params)
            EXPECT_NE(table.find("<td>" + param.name + "</td>"), std::string::npos) << param.name;
        EXPECT_EQ(table.find("返回字段说明"), std::string::npos);

        // The returned fields follow in a later, second table.
        const size_t fields = page.find("<h2><span>返回字段说明</span></h2>");
        ASSERT_NE(fields, std::string::npos);
        // page.find(table) gives where the cut-out begins, so the returned fields must come after
        // it.
        EXPECT_GT(fields, page.find(table));
        EXPECT_NE(page.find("<table", fields), std::string::npos);
        EXPECT_NE(page.find("</table>", fields), std::string::npos);
    }
}

TEST_F(Wiki, UnknownPageIsAnHtml404) {
    const auto res = client().Get("/wiki/t/no_such_method");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    EXPECT_NE(res->get_header_value("Content-Type").find("text/html"), std::string::npos);
    // The error page must offer the documentation view nothing that it could take for a parameter
    // table.
    EXPECT_EQ(cutOut(res->body), "");
    // The path decodes to <script>, which the error page must not repeat as live markup.
    const auto hostile = client().Get("/wiki/%3Cscript%3E");
    EXPECT_EQ(hostile->status, 404);
    EXPECT_EQ(hostile->body.find("<script>"), std::string::npos);
    EXPECT_EQ(client().Get("/wiki/")->status, 200);
}

}  // namespace
