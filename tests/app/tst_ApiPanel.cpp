// The parameter panel as the widgets show it after a catalogue line is
// selected: the rows made and destroyed, their places, captions and boxes.
#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <array>
#include <functional>
#include <memory>

#include "ApiHarness.h"
#include "app/ApiTab.h"
#include "explorer/ParameterGrid.h"
#include "explorer/Twips.h"
#include "tests/support/AppTestMain.h"
#include "tests/support/Control.h"

namespace {

// One catalogue line per case, in this order.
struct GridCase {
    const char* tag;
    // Third field of the catalogue line, written there byte for byte, so it must hold no "|" and
    // no line break.
    const char* params;
    // One entry per expected row. Its length is the row count the test demands, so places must
    // have the same length.
    QStringList captions;
    // Label left and top, box left, in twips, per row (box top = label top).
    QList<std::array<float, 3>> places;
};

// The list is built once, on the first call. A case's position here is also its line number in the
// catalogue, which is how gridAsShown finds the expectation for the line it clicks.
const QList<GridCase>& gridCases() {
    static const QList<GridCase> cases = {
        {"worked example",
         "p1=&p2=&p3=&p4",
         {"p1", "p2", "p3", "p4"},
         {{240, 240, 1200}, {2815, 240, 3710}, {5325, 240, 6220}, {240, 695, 1200}}},
        {"seven names",
         "a=&b=&c=&d=&e=&f=&g",
         {"a", "b", "c", "d", "e", "f", "g"},
         {{240, 240, 1200},
          {2815, 240, 3710},
          {5325, 240, 6220},
          {240, 695, 1200},
          {2815, 695, 3710},
          {5325, 695, 6220},
          {240, 1150, 1200}}},
        {"one name", "p1", {"p1"}, {{240, 240, 1200}}},
        {"empty list", "", {""}, {{240, 240, 1200}}},
        {"trailing equals, no separator", "p1=", {"p1="}, {{240, 240, 1200}}},
        {"trailing separator", "p1=&", {"p1", ""}, {{240, 240, 1200}, {2815, 240, 3710}}},
        {"leading separator", "=&p2", {"", "p2"}, {{240, 240, 1200}, {2815, 240, 3710}}},
        {"trailing equals kept", "p1=&p2=", {"p1", "p2="}, {{240, 240, 1200}, {2815, 240, 3710}}},
        {"long name keeps its width",
         "a_parameter_name_far_longer_than_its_label=&b",
         {"a_parameter_name_far_longer_than_its_label", "b"},
         {{240, 240, 1200}, {2815, 240, 3710}}},
    };
    return cases;
}

// Writes one five-field line per case in list order. The one-name case becomes
// "方法|t/show|p1|get|/wiki/t/show"; the empty list leaves nothing between its two separators.
QByteArray catalogueOf(const QList<GridCase>& cases) {
    QByteArray text;
    for (const GridCase& c : cases)
        text += QByteArray("方法|t/show|") + c.params + "|get|/wiki/t/show\n";
    return text;
}

// The elements of a family that exist as children of the frame, by objectName prefix.
template <class W>
QList<W*> familyOf(QGroupBox* frame, const QString& family) {
    // findChildren searches the whole subtree of the frame, so a row that still exists there is
    // counted whatever controlFamily reports. The added underscore keeps out a family whose name
    // merely begins with the same letters.
    QList<W*> found;
    for (W* widget : frame->findChildren<W*>())
        if (widget->objectName().startsWith(family + QLatin1Char('_'))) found << widget;
    return found;
}

// Calls back for every child a widget gains, at the moment it gains it.
class ChildWatch : public QObject {
public:
    std::function<void()> onChildAdded;

protected:
    // Qt sends ChildAdded as soon as the parent is set, when the child may still be under
    // construction, so the callback gets no pointer to it. Returning false lets the event go on to
    // the watched widget.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded && onChildAdded) onChildAdded();
        return false;
    }
};

}  // namespace

// The grid cases share one window, while the other two tests open their own because they need
// their own catalogue and their own count of clicks. Qt Test runs initTestCase before them and
// cleanupTestCase after the last.
class ApiPanelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ApiHarness> shared;  // one window for the table of grids

private slots:
    // A failure here makes Qt Test skip the test functions. The size check matters because a
    // dropped catalogue line, such as the one with an empty parameter field, would shift later
    // lines against their cases.
    void initTestCase() {
        shared = std::make_unique<ApiHarness>();
        QVERIFY(shared->ready());
        QVERIFY(shared->writeCatalogue(catalogueOf(gridCases())));
        QCOMPARE(shared->load().size(), gridCases().size());
    }
    // The window goes here, not with the test object, because widgets must be destroyed before the
    // application object.
    void cleanupTestCase() { shared.reset(); }

    void gridAsShown_data() {
        QTest::addColumn<int>("line");
        for (int i = 0; i < gridCases().size(); ++i) QTest::newRow(gridCases().at(i).tag) << i;
    }
    // Run in order, the cases also cover the change from one selection to the next on a live
    // window: four rows grow to seven, then shrink to one.
    void gridAsShown() {
        QFETCH(int, line);
        const GridCase& c = gridCases().at(line);
        ApiTab* tab = shared->tab;
        shared->clickLine(line);

        // The raw text is kept unsplit. The captions come from cutting it at "=&", so "p1=&p2="
        // gives "p1" and "p2=", "p1=" stays whole, and an empty text still gives one row with an
        // empty caption.
        QCOMPARE(tab->sApiParam, QString::fromUtf8(c.params));
        const qsizetype n = c.captions.size();
        QCOMPARE(controlFamily<QLabel>(tab, "label_ParamName").size(), n);
        QCOMPARE(controlFamily<QLineEdit>(tab, "Text_ParamValue").size(), n);
        // The same count is taken again from the frame's children, so a row that was dropped from
        // the family but not destroyed would show up here.
        QCOMPARE(familyOf<QLabel>(control<QGroupBox>(tab, "Frame_param"), "label_ParamName").size(),
                 n);
        QCOMPARE(
            familyOf<QLineEdit>(control<QGroupBox>(tab, "Frame_param"), "Text_ParamValue").size(),
            n);
        for (qsizetype i = 0; i < n; ++i) {
            const QString row = QStringLiteral("row %1").arg(i);
            QLabel* label = controlFamily<QLabel>(tab, "label_ParamName").at(i);
            QLineEdit* box = controlFamily<QLineEdit>(tab, "Text_ParamValue").at(i);
            QCOMPARE(label->objectName(), QStringLiteral("label_ParamName_%1").arg(i));
            QCOMPARE(box->objectName(), QStringLiteral("Text_ParamValue_%1").arg(i));
            QCOMPARE(label->property("index").toInt(), int(i));
            QCOMPARE(label->parentWidget(), control<QGroupBox>(tab, "Frame_param"));
            QCOMPARE(box->parentWidget(), control<QGroupBox>(tab, "Frame_param"));
            QCOMPARE(label->text(), c.captions.at(i));
            // A screen reader names the box after its parameter.
            QCOMPARE(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Name),
                     c.captions.at(i).isEmpty() ? QStringLiteral("参数值") : c.captions.at(i));
            QVERIFY2(box->text().isEmpty(), qPrintable(row));
            QVERIFY2(label->isVisible() && box->isVisible(), qPrintable(row));
            // Three rows fit side by side. Row 6 is column 0 of the third line, so its top is 240
            // + 2 * 455 = 1150. The columns are not evenly spaced: the lefts 240, 2815 and 5325
            // differ by 2575 and then 2510, and the box starts 960 after the label in column 0 but
            // 895 after it in the others.
            const auto [left, top, boxLeft] = c.places.at(i);
            // Width and height are the same for every caption, so the long name must not widen its
            // label.
            QCOMPARE(label->geometry(), pixelsOf(label, {left, top, 855, 255}));
            QCOMPARE(box->geometry(), pixelsOf(box, {boxLeft, top, 1575, 270}));
        }
    }

    // Going from five rows to two must destroy rows 1 to 4, make a new row 1, and keep the two
    // widgets of row 0.
    void fiveNamesThenTwo() {
        ApiHarness h;
        QVERIFY(h.ready());
        QVERIFY(
            h.writeCatalogue("五个|t/a|a=&b=&c=&d=&e|get|/wiki/t/show\n"
                             "两个|t/b|x=&y|post|/wiki/t/add\n"));
        QCOMPARE(h.load().size(), 2);
        ApiTab* tab = h.tab;
        QLabel* label0 = control<QLabel>(tab, "label_ParamName_0");
        QLineEdit* box0 = control<QLineEdit>(tab, "Text_ParamValue_0");
        // Taken before any line is clicked, so the later comparison is with the place element 0
        // had at the start.
        const QRect label0At = label0->geometry();
        const QRect box0At = box0->geometry();

        h.clickLine(0);
        QCOMPARE(controlFamily<QLabel>(tab, "label_ParamName").size(), 5);
        // A QPointer turns null when its widget is destroyed, which makes it safe to ask about
        // after the second click. It holds eight widgets, label and box of rows 1 to 4; row 0 is
        // left out because it survives.
        QList<QPointer<QWidget>> firstRows;
        for (int i = 1; i < 5; ++i) {
            firstRows << controlFamily<QLabel>(tab, "label_ParamName").at(i)
                      << controlFamily<QLineEdit>(tab, "Text_ParamValue").at(i);
            typeInto(controlFamily<QLineEdit>(tab, "Text_ParamValue").at(i),
                     QStringLiteral("v%1").arg(i));
        }
        typeInto(box0, QStringLiteral("v0"));

        // The old rows are gone before the first new one is made.
        int madeWhileOldRowsLived = 0;
        int made = 0;
        ChildWatch watch;
        // Adds one for each old widget alive at each addition. If the old rows went only after the
        // new one was made, the total would be 8 * 2 = 16 instead of 0.
        watch.onChildAdded = [&] {
            ++made;
            for (const QPointer<QWidget>& old : firstRows)
                if (!old.isNull()) ++madeWhileOldRowsLived;
        };
        // The filter is in place just for this click, so the count leaves out the rows made for
        // the first line.
        control<QGroupBox>(tab, "Frame_param")->installEventFilter(&watch);
        h.clickLine(1);
        control<QGroupBox>(tab, "Frame_param")->removeEventFilter(&watch);
        // One label and one box for row 1; row 0 is reused and adds no child.
        QCOMPARE(made, 2);
        QCOMPARE(madeWhileOldRowsLived, 0);
        // Every row made for the first line is gone at once, not later.
        for (const QPointer<QWidget>& old : firstRows) QVERIFY(old.isNull());
        QCOMPARE(familyOf<QLabel>(control<QGroupBox>(tab, "Frame_param"), "label_ParamName").size(),
                 2);
        QCOMPARE(
            familyOf<QLineEdit>(control<QGroupBox>(tab, "Frame_param"), "Text_ParamValue").size(),
            2);
        QCOMPARE(controlFamily<QLabel>(tab, "label_ParamName").size(), 2);
        QCOMPARE(controlFamily<QLineEdit>(tab, "Text_ParamValue").size(), 2);
        // Compares pointers: element 0 must be the same widget, not a new one with the same name.
        QCOMPARE(controlFamily<QLabel>(tab, "label_ParamName").at(0), label0);
        QCOMPARE(controlFamily<QLineEdit>(tab, "Text_ParamValue").at(0), box0);
        QCOMPARE(label0->geometry(), label0At);
        QCOMPARE(box0->geometry(), box0At);
        QCOMPARE(label0->text(), QStringLiteral("x"));
        QCOMPARE(controlFamily<QLabel>(tab, "label_ParamName").at(1)->text(), QStringLiteral("y"));
        QCOMPARE(box0->text(), QString());
        QCOMPARE(controlFamily<QLineEdit>(tab, "Text_ParamValue").at(1)->text(), QString());

        // Row 1 is a copy of element 0, placed on the grid.
        const QList<ParameterGrid::Row> grid =
            ParameterGrid::layout(ParameterGrid::DesignLabel, ParameterGrid::DesignBox, 2);
        QLabel* label1 = controlFamily<QLabel>(tab, "label_ParamName").at(1);
        QLineEdit* box1 = controlFamily<QLineEdit>(tab, "Text_ParamValue").at(1);
        // The expected place comes from ParameterGrid itself here; gridAsShown checks the same
        // layout against literal numbers.
        QCOMPARE(label1->geometry(), pixelsOf(label1, grid.at(1).label));
        QCOMPARE(box1->geometry(), pixelsOf(box1, grid.at(1).box));
        QCOMPARE(label1->size(), label0->size());
        QCOMPARE(box1->size(), box0->size());
        QCOMPARE(label1->font(), label0->font());
        QCOMPARE(box1->font(), box0->font());
        QCOMPARE(label1->palette(), label0->palette());
        QCOMPARE(box1->palette(), box0->palette());
        QCOMPARE(label1->textFormat(), label0->textFormat());
        QCOMPARE(label1->alignment(), label0->alignment());
        QCOMPARE(box1->maxLength(), box0->maxLength());
        QVERIFY(label1->isVisible() && box1->isVisible());
        // Tab goes on from element 0's box to the new one.
        QCOMPARE(box0->nextInFocusChain(), box1);
        QCOMPARE(control<QGroupBox>(tab, "Frame_param")->title(), QStringLiteral("提交方式:post"));
    }

    // A click on the line already selected must run the whole selection again, even though neither
    // the line nor the number of rows changes.
    void theSameLineAgainClearsEveryValue() {
        ApiHarness h;
        QVERIFY(h.ready());
        QVERIFY(h.writeCatalogue("三个|t/a|a=&b=&c|get|/wiki/t/show\n"));
        QCOMPARE(h.load().size(), 1);
        ApiTab* tab = h.tab;
        h.clickLine(0);
        QCOMPARE(h.documentationFetches(), 1);
        for (QLineEdit* box : controlFamily<QLineEdit>(tab, "Text_ParamValue"))
            typeInto(box, QStringLiteral("typed"));
        // Row 2 is one of the rows made on selection, so its box must be destroyed and made anew,
        // not just emptied.
        QPointer<QWidget> oldRow2 = controlFamily<QLineEdit>(tab, "Text_ParamValue").at(2);

        h.clickLine(0);
        QCOMPARE(h.documentationFetches(), 2);  // the handler ran again, once
        QVERIFY(oldRow2.isNull());
        QCOMPARE(controlFamily<QLineEdit>(tab, "Text_ParamValue").size(), 3);
        for (QLineEdit* box : controlFamily<QLineEdit>(tab, "Text_ParamValue"))
            QCOMPARE(box->text(), QString());
        QCOMPARE(controlFamily<QLabel>(tab, "label_ParamName").at(2)->text(), QStringLiteral("c"));
    }
};

QUILLO_APP_TEST_MAIN(ApiPanelTest)
#include "tst_ApiPanel.moc"
