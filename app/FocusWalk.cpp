#include "app/FocusWalk.h"

#include <QApplication>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace {

// Ctrl+Tab in a box that takes text: the tab a plain Tab would have typed,
// through the box's own key handling (a length limit still applies).
class CtrlTabTypesATab : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Tab || key->modifiers() != Qt::ControlModifier) return false;
        auto* edit = qobject_cast<QPlainTextEdit*>(watched);
        if (!edit || edit->isReadOnly()) return false;
        edit->setTabChangesFocus(false);
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        QCoreApplication::sendEvent(edit, &tab);
        edit->setTabChangesFocus(true);
        return true;
    }
};

// What Tab really lands on: a browser view hands its focus to an inner widget.
QWidget* focusTarget(QWidget* w) {
    while (w->focusProxy()) w = w->focusProxy();
    return w;
}

void applyOrder(const QList<QPointer<QWidget>>& chain) {
    QWidget* previous = nullptr;
    for (const QPointer<QWidget>& w : chain) {
        if (!w) continue;
        QWidget* target = focusTarget(w);
        if (previous) QWidget::setTabOrder(previous, target);
        previous = target;
    }
}

// A browser view makes its inner widget once its first page is on the way,
// and that widget joins the end of the window's Tab chain: put it back.
class ChainKeeper : public QObject {
public:
    static constexpr const char* kName = "FocusChainKeeper";

    ChainKeeper(const QList<QWidget*>& chain, QObject* parent) : QObject(parent) {
        setObjectName(QLatin1String(kName));
        for (QWidget* w : chain) {
            m_chain << w;
            w->installEventFilter(this);
        }
        applyOrder(m_chain);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded)
            QTimer::singleShot(0, this, [this] { applyOrder(m_chain); });
        return false;
    }

private:
    QList<QPointer<QWidget>> m_chain;
};

// On each axis the whole control where it fits; where it does not, its start
// (where a text box's caret and a view's top are) at the view's start.
void scrollIntoView(QScrollArea* area, QWidget* target) {
    const QRect at(target->mapTo(area->widget(), QPoint(0, 0)), target->size());
    const QSize view = area->viewport()->size();
    const auto reveal = [](QScrollBar* bar, int start, int size, int viewSize) {
        int value = bar->value();
        if (size > viewSize || start < value)
            value = start;
        else if (start + size > value + viewSize)
            value = start + size - viewSize;
        bar->setValue(value);
    };
    reveal(area->horizontalScrollBar(), at.x(), at.width(), view.width());
    reveal(area->verticalScrollBar(), at.y(), at.height(), view.height());
}

// The page's focused element, as [left, top, width, height] in the page's
// pixels; nothing while the page itself (its body) has the focus.
const QString kFocusedRect = QStringLiteral(
    "(function () { var e = document.activeElement;"
    " if (!e || e === document.body || e === document.documentElement) return null;"
    " var r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()");

// The page moves its focus itself, after Tab has reached it: asked once the
// key is out, and twice more for a page that was slower (then only if the
// focus has moved since: the user may be scrolling to read meanwhile).
class ViewFocusFollower : public QObject {
public:
    ViewFocusFollower(QScrollArea* area, QWebEngineView* view)
        : QObject(view), m_area(area), m_view(view) {
        view->installEventFilter(this);
        watchInner();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_view) {
            // The inner widget comes with the first page.
            if (event->type() == QEvent::ChildAdded)
                QTimer::singleShot(0, this, [this] { watchInner(); });
        } else if (event->type() == QEvent::FocusIn || movesFocus(event)) {
            reveal(false);
            for (const int ms : {250, 1000}) QTimer::singleShot(ms, this, [this] { reveal(true); });
        }
        return false;
    }

private:
    // Tab and Shift+Tab, not the arrows: those scroll what the user is reading.
    static bool movesFocus(QEvent* event) {
        if (event->type() != QEvent::KeyRelease) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key == Qt::Key_Tab || key == Qt::Key_Backtab;
    }

    void watchInner() {
        if (QWidget* inner = m_view->focusProxy()) inner->installEventFilter(this);
    }

    void reveal(bool onlyIfMoved) {
        if (!m_view->hasFocus() && !(m_view->focusProxy() && m_view->focusProxy()->hasFocus()))
            return;
        m_view->page()->runJavaScript(
            kFocusedRect, QWebEngineScript::ApplicationWorld,
            [this, onlyIfMoved, self = QPointer<QObject>(this)](const QVariant& value) {
                const QVariantList r = value.toList();
                if (!self || !m_area->widget() || r.size() != 4) return;
                if (onlyIfMoved && r == m_revealed) return;
                m_revealed = r;
                QScrollArea* area = m_area;
                QWebEngineView* view = m_view;
                const qreal zoom = view->page()->zoomFactor();
                const QRectF inView(r[0].toReal() * zoom, r[1].toReal() * zoom,
                                    r[2].toReal() * zoom, r[3].toReal() * zoom);
                const QRect onPage =
                    inView.toAlignedRect().translated(view->mapTo(area->widget(), QPoint(0, 0)));
                const QPoint centre = onPage.center();
                area->ensureVisible(centre.x(), centre.y(), onPage.width() / 2 + 4,
                                    onPage.height() / 2 + 4);
            });
    }

    QScrollArea* m_area;  // the view's ancestor
    QWebEngineView* m_view;
    QVariantList m_revealed;  // the element last scrolled to, by its place on its page
};

}  // namespace

namespace FocusWalk {

void letTabLeaveTextBoxes(QWidget* root) {
    auto* filter = new CtrlTabTypesATab(root);
    for (auto* edit : root->findChildren<QPlainTextEdit*>()) {
        edit->setTabChangesFocus(true);
        edit->installEventFilter(filter);
    }
    for (auto* edit : root->findChildren<QTextEdit*>()) edit->setTabChangesFocus(true);
}

void order(const QList<QWidget*>& chain) {
    if (chain.isEmpty()) return;
    // One keeper per chain's head: a chain set again (new parameter rows) replaces the last.
    QWidget* head = chain.first();
    delete head->findChild<QObject*>(QLatin1String(ChainKeeper::kName), Qt::FindDirectChildrenOnly);
    new ChainKeeper(chain, head);
}

void keepFocusInView(QScrollArea* area) {
    QObject::connect(qApp, &QApplication::focusChanged, area, [area](QWidget*, QWidget* now) {
        QWidget* page = area->widget();
        if (!now || !page || !page->isAncestorOf(now)) return;
        // A web view's focus goes to an inner widget: scroll to the view itself.
        QWidget* shown = now;
        while (shown->parentWidget() && shown->parentWidget()->focusProxy() == shown)
            shown = shown->parentWidget();
        // After the area's own scrolling on Tab, which shows only a text box's caret.
        QTimer::singleShot(0, area, [area, page, target = QPointer<QWidget>(shown)] {
            if (target && page->isAncestorOf(target)) scrollIntoView(area, target);
        });
    });
}

void followFocusInViews(QScrollArea* area, const QList<QWebEngineView*>& views) {
    for (QWebEngineView* view : views) new ViewFocusFollower(area, view);
}

void markFocusOf(const QList<QWidget*>& views) {
    for (QWidget* view : views) {
        auto* frame = new QFocusFrame(view->parentWidget());
        frame->setObjectName(view->objectName() + QStringLiteral("_FocusMark"));
        QObject::connect(qApp, &QApplication::focusChanged, frame,
                         [frame, view = QPointer<QWidget>(view)](QWidget*, QWidget* now) {
                             const bool inside =
                                 view && now && (now == view || view->isAncestorOf(now));
                             frame->setWidget(inside ? view.data() : nullptr);
                             frame->setVisible(inside);
                         });
    }
}

}  // namespace FocusWalk
