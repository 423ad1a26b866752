/*
 * Polls the client and the exchange log by timer, turns their state into a hint, and shows as much
 * of it as the label's width allows. The full sentence stays in m_hint, so each resize cuts it
 * afresh.
 */
#include "app/FirstStepLine.h"

#include <QResizeEvent>

#include "client/FirstStep.h"
#include "client/clsQuillo.h"
#include "http/ExchangeLog.h"

FirstStepLine::FirstStepLine(const clsQuillo& quillo, const ExchangeLog& log, QWidget* parent)
    : QLabel(parent), m_quillo(quillo), m_log(log) {
    setObjectName(QStringLiteral("Label_FirstStep"));
    setTextFormat(Qt::PlainText);
    // The text's own width is ignored in layout, so a long hint cannot push its neighbours aside.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    connect(&m_tick, &QTimer::timeout, this, &FirstStepLine::refresh);
    m_tick.start(1000);
    refresh();
}

bool FirstStepLine::callAnswered() const {
    // Needs a 2xx status and no recorded failure: 204 counts, 302 does not.
    for (const ExchangeLog::Row& row : m_log.rows())
        if ((row->action.startsWith(u"发布") || row->action.startsWith(u"测试结果")) &&
            row->failure.isEmpty() && row->status >= 200 && row->status < 300)
            return true;
    return false;
}

void FirstStepLine::refresh() {
    const bool local = FirstStep::isLocalPlatform(m_quillo.c_authorizeUrl);
    const bool called = local && callAnswered();
    const QString text = local ? FirstStep::hint(true, {!m_quillo.c_code.isEmpty(),
                                                        !m_quillo.c_access_Token.isEmpty(), called})
                               : QString();
    // Compared with m_hint, as text() may hold the cut version.
    if (text != m_hint) {
        m_hint = text;
        setToolTip(text);
        setAccessibleName(text);
        showFitting();
    }
    setVisible(!text.isEmpty());
    // Until then the timer runs even while hidden, so a changed address is noticed.
    if (called) m_tick.stop();  // the walk is done: nothing more to say
}

void FirstStepLine::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    showFitting();
}

void FirstStepLine::showFitting() {
    const QString shown = fontMetrics().elidedText(m_hint, Qt::ElideRight, contentsRect().width());
    if (shown != text()) setText(shown);
}
