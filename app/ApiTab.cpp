#include "app/ApiTab.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <limits>

#include "app/BrowserControl.h"
#include "app/Controls.h"
#include "text/Module_utf8.h"

using Controls::makeControl;

ApiTab::ApiTab(TabContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx) {
    createControls();
    connectHandlers();
}

// ---- Controls -------------------------------------------------------------

void ApiTab::createControls() {
    // Left column: the catalogue and the conversion panel.
    Frame2 =
        makeControl<QGroupBox>(this, "Frame2", {120, 420, 6240, 9060}, QStringLiteral("API接口"));
    List_API = makeControl<QListWidget>(Frame2, "List_API", {120, 300, 6000, 6060});
    Cmd_LoadAPI = makeControl<QPushButton>(Frame2, "Cmd_LoadAPI", {120, 6480, 1800, 420},
                                           QStringLiteral("载入API接口"));
    Cmd_Clear = makeControl<QPushButton>(Frame2, "Cmd_Clear", {2040, 6480, 1200, 420},
                                         QStringLiteral("清除"));
    Frame4 = makeControl<QGroupBox>(Frame2, "Frame4", {120, 7020, 6000, 1920},
                                    QStringLiteral("UTF-8转化"));
    Label2 = makeControl<QLabel>(Frame4, "Label2", {180, 375, 300, 300}, QStringLiteral("原"));
    Text_utf8 = makeControl<QLineEdit>(Frame4, "Text_utf8", {540, 360, 5280, 330});
    Label3 = makeControl<QLabel>(Frame4, "Label3", {180, 855, 300, 300}, QStringLiteral("转"));
    Text_utf8encode = makeControl<QLineEdit>(Frame4, "Text_utf8encode", {540, 840, 5280, 330});
    // A single-line box cuts its text at 32767 characters by default; an
    // encoded text is up to nine times as long as the original.
    Text_utf8->setMaxLength(std::numeric_limits<int>::max());
    Text_utf8encode->setMaxLength(std::numeric_limits<int>::max());
    Cmd_utf8Encode = makeControl<QPushButton>(Frame4, "Cmd_utf8Encode", {540, 1320, 1200, 420},
                                              QStringLiteral("转换"));
    Cmd_utf8Decode = makeControl<QPushButton>(Frame4, "Cmd_utf8Decode", {1860, 1320, 1200, 420},
                                              QStringLiteral("反转"));

    // Right column, top to bottom.
    Frame_param = makeControl<QGroupBox>(this, "Frame_param", {6480, 420, 8775, 2295},
                                         QStringLiteral("参数"));
    label_ParamName_0 = makeControl<QLabel>(Frame_param, "label_ParamName_0", {240, 240, 855, 255},
                                            QStringLiteral("参数名"));
    label_ParamName_0->setProperty("index", 0);
    Text_ParamValue_0 =
        makeControl<QLineEdit>(Frame_param, "Text_ParamValue_0", {1200, 240, 1575, 270});
    Text_ParamValue_0->setProperty("index", 0);
    label_ParamName = {label_ParamName_0};
    Text_ParamValue = {Text_ParamValue_0};

    Frame6 = makeControl<QGroupBox>(this, "Frame6", {6480, 2820, 8775, 3300},
                                    QStringLiteral("参数说明"));
    Web3 = makeControl<BrowserControl>(Frame6, "Web3", {120, 300, 8535, 2880}, &m_ctx.profile);
    Web3->setJavaScriptEnabled(false);  // it shows markup cut out of a fetched page
    Cmd_Test = makeControl<QPushButton>(this, "Cmd_Test", {6480, 6240, 1800, 420},
                                        QStringLiteral("测试结果"));
    Cmd_Help = makeControl<QPushButton>(this, "Cmd_Help", {8400, 6240, 2400, 420},
                                        QStringLiteral("官方对该接口说明"));
    Frame5 =
        makeControl<QGroupBox>(this, "Frame5", {6480, 6780, 8775, 2700}, QStringLiteral("结果"));
    Text_Test = makeControl<QPlainTextEdit>(Frame5, "Text_Test", {120, 300, 8535, 2280});
    Text_Test->setLineWrapMode(QPlainTextEdit::NoWrap);
    Text_Test->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text_Test->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

// ---- Handlers -------------------------------------------------------------

void ApiTab::connectHandlers() {
    connect(Cmd_utf8Encode, &QPushButton::clicked, this, &ApiTab::Cmd_utf8Encode_Click);
    connect(Cmd_utf8Decode, &QPushButton::clicked, this, &ApiTab::Cmd_utf8Decode_Click);
}

void ApiTab::Cmd_utf8Encode_Click() {
    Text_utf8encode->setText(Module_utf8::UTF8Encode(Text_utf8->text()));
}

void ApiTab::Cmd_utf8Decode_Click() {
    Text_utf8encode->setText(Module_utf8::UTF8Decode(Text_utf8->text()));
}
