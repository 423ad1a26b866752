#pragma once

#include <QObject>

class QScrollArea;
class QWebEngineView;

// The wheel over a browser view scrolls the view while it can scroll that
// way, and the page around it after that, as nested scroll areas do: a view
// on a small screen no longer swallows the wheel that should bring 登录 into
// view. One object per page area; views are added with watch().
class WheelPassOn : public QObject {
    Q_OBJECT

public:
    explicit WheelPassOn(QScrollArea* area);
    void watch(QWebEngineView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QScrollArea* m_area;
};
