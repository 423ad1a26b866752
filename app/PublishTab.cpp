/*
 * Lays out the publishing tab and turns three user actions (editing the text, choosing a picture,
 * pressing publish) into calls on helpers, most of them given what they need from the shared tab
 * context. A chosen file fills the path and type boxes and the preview; publishing reads those
 * boxes again instead of remembering the choice. The picture is checked before the request starts,
 * and the answer lands in the result box. A picture that fails the check, or a request that fails,
 * ends in a message box and leaves the earlier result standing.
 */
#include "app/PublishTab.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/BrowserControl.h"
#include "app/Controls.h"
#include "app/FileChooser.h"
#include "app/FocusWalk.h"
#include "app/LimitedPlainTextEdit.h"
#include "app/MessageSink.h"
#include "app/RequestGuard.h"
#include "http/ExchangeLog.h"
#include "publish/PictureCheck.h"
#include "publish/PictureDialog.h"
#include "publish/PictureFileError.h"
#include "publish/PictureType.h"
#include "publish/PublishCall.h"
#include "publish/StatusLength.h"
#include "settings/Module_ini.h"

using Controls::makeControl;

PublishTab::PublishTab(TabContext& ctx, QWidget* parent)
    : QWidget(parent), Cmd(ctx.files), m_ctx(ctx) {
    // Must come before connectHandlers(), which connects to the controls through the pointers set
    // here.
    createControls();
    connectHandlers();
}

// ---- Controls -------------------------------------------------------------

void PublishTab::createControls() {
    Frame1 =
        makeControl<QGroupBox>(this, "Frame1", {120, 420, 15135, 5400}, QStringLiteral("发Quillo"));
    Text_C = makeControl<LimitedPlainTextEdit>(Frame1, "Text_C", {240, 360, 7200, 3000},
                                               kStatusMaxLength);
    Label_remind = makeControl<QLabel>(Frame1, "Label_remind", {240, 3540, 3600, 300},
                                       QStringLiteral("还可以输入{0}字"));
    Cmd_Publish = makeControl<QPushButton>(Frame1, "Cmd_Publish", {6240, 3480, 1200, 420},
                                           QStringLiteral("发布"));
    Check_pic =
        makeControl<QCheckBox>(Frame1, "Check_pic", {240, 3990, 1200, 300}, QStringLiteral("配图"));
    Check_pic->setChecked(true);
    Label6 = makeControl<QLabel>(Frame1, "Label6", {240, 4470, 600, 300}, QStringLiteral("图片"));
    Text_PicLocation = makeControl<QLineEdit>(Frame1, "Text_PicLocation", {840, 4455, 5880, 330});
    Cmd_Sel =
        makeControl<QPushButton>(Frame1, "Cmd_Sel", {6840, 4440, 600, 360}, QStringLiteral("..."));
    Label7 = makeControl<QLabel>(Frame1, "Label7", {240, 4950, 600, 300}, QStringLiteral("类型"));
    Text_PicType = makeControl<QLineEdit>(Frame1, "Text_PicType", {840, 4935, 1800, 330});
    Web = makeControl<BrowserControl>(Frame1, "Web", {7680, 360, 7215, 4905}, &m_ctx.profile);
    // A preview shows a picture: whatever file is chosen, no script and no other file.
    Web->setJavaScriptEnabled(false);
    Web->setOnlyProgramNavigations(true);
    // Screen readers hear each input by the label beside it, not by the frame around it.
    Text_C->setAccessibleName(QStringLiteral("Quillo内容"));
    // The name is a copy of the caption at this moment; changing the label later does not change
    // what is spoken.
    Text_PicLocation->setAccessibleName(Label6->text());
    Text_PicType->setAccessibleName(Label7->text());
    Web->setAccessibleName(QStringLiteral("图片预览"));

    Frame3 =
        makeControl<QGroupBox>(this, "Frame3", {120, 5940, 15135, 3540}, QStringLiteral("结果"));
    Text_R = ResultBox::makeDesigned(Frame3, "Text_R", {120, 300, 14895, 3120}, m_ctx.files,
                                     m_ctx.messages);
    Text_R->setAccessibleName(QStringLiteral("发布结果"));
}

// ---- Handlers -------------------------------------------------------------

void PublishTab::connectHandlers() {
    connect(Text_C, &QPlainTextEdit::textChanged, this, &PublishTab::Text_C_Change);
    connect(Cmd_Sel, &QPushButton::clicked, this, &PublishTab::Cmd_Sel_Click);
    connect(Cmd_Publish, &QPushButton::clicked, this, &PublishTab::Cmd_Publish_Click);
}

void PublishTab::showBlankPage() { Web->navigate(QStringLiteral("about:blank")); }

void PublishTab::orderFocus() {
    // Qt's default is the order of creation, which would put Cmd_Publish before Check_pic and Web
    // after Text_PicType. All eight controls must exist by now.
    FocusWalk::order(
        {Text_C, Check_pic, Cmd_Publish, Web, Text_PicLocation, Cmd_Sel, Text_PicType, Text_R});
}

// A character outside the basic plane, such as most emoji, takes two units: ten Chinese characters
// and one such emoji count as 12.
void PublishTab::Text_C_Change() {
    // Code units, as the box's own limit counts them.
    Label_remind->setText(Publish::charactersLeftCaption(int(Text_C->toPlainText().size())));
}

void PublishTab::Cmd_Sel_Click() {
    // After the first choice the setting holds a file: the chooser opens in
    // its folder with that file selected.
    const QString initialDir =
        Module_ini::ReadIniValue(QStringLiteral("Quillo"), QStringLiteral("customPicPATH"),
                                 m_ctx.programFolder, &m_ctx.settingsNotices);
    const QString path = Cmd.ask(Publish::PictureDialogTitle.toString(),
                                 Publish::PictureDialogFilter.toString(), initialDir);
    if (path.isEmpty()) return;  // cancelled: boxes, preview and setting stay
    // The whole path is kept, not just its folder, because the next call hands it to the chooser
    // as the starting point.
    Module_ini::WriteIniValue(QStringLiteral("Quillo"), QStringLiteral("customPicPATH"), path,
                              &m_ctx.settingsNotices);
    Text_PicLocation->setText(path);
    // Only a choice made here derives the type and loads the preview; no handler follows edits to
    // the path box, and publishing sends whatever type text stands there.
    Text_PicType->setText(Publish::pictureTypeOf(path));
    Web->showPicture(path);
}

void PublishTab::Cmd_Publish_Click() {
    const bool withPicture = Check_pic->isChecked();
    // Read once, so that the path checked below is the same one that publish() receives.
    const QString picLocation = Text_PicLocation->text();
    if (withPicture) {
        // Refused before anything goes out; the message names the file.
        try {
            // Runs only with the box ticked; without a picture, the path may be anything.
            Publish::checkPictureReadable(picLocation);
        } catch (const PictureFileError& error) {
            m_ctx.messages.show(error.message(), MessageSink::Icon::Warning);
            return;
        }
    }
    // run() catches what the request throws and shows it, so nothing after a failure needs undoing
    // here.
    RequestGuard::run(m_ctx.messages, [&] {
        const ExchangeAction action(QStringLiteral("发布"));
        // publish() returns before setPlainText() is called; if it throws, Text_R keeps its
        // previous text.
        Text_R->setPlainText(Publish::publish(m_ctx.quillo, withPicture, Text_PicType->text(),
                                              picLocation, Text_C->toPlainText()));
    });
}
