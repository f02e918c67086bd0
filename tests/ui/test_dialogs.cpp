#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>

#include "store/Error.h"
#include "support/TestSupport.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"

namespace {

// A short text must not make the box narrower than its caption in the title bar.
TEST(MessageBoxWidth, RoomForTheCaptionWhateverTheText) {
    QFont title = QApplication::font("QMdiSubWindowTitleBar");
    title.setBold(true);
    for (const QString& text :
         {QStringLiteral("x"), QStringLiteral("保存成功"), QString(80, QChar(0x4e2d))}) {
        QMessageBox box(QMessageBox::NoIcon, ui::applicationTitle(), text, QMessageBox::Ok);
        ui::fitCaption(&box);
        box.show();
        QApplication::processEvents();
        EXPECT_GE(box.width(), QFontMetrics(title).horizontalAdvance(box.windowTitle()) + 100)
            << text.size() << " characters of text";
        box.hide();
    }
}

}  // namespace

// One way for a failure to come out: the error box, in the operator's words, or,
// where the program says nothing, one line in the log. Never neither.
TEST(Guard, AFailureIsShownOrLoggedNeverLost) {
    testing_support::RecordingDialogs dialogs;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ui::quietly("删除", [] { throw store::Error(QStringLiteral("找不到这一行")); }));
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_NE(log.find("veyra: 删除: 找不到这一行"), std::string::npos) << log;

    testing::internal::CaptureStderr();
    EXPECT_FALSE(ui::guarded(nullptr, [] { throw store::Error(QStringLiteral("找不到这一行")); }));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(dialogs.errors(), QStringList{"找不到这一行"});

    EXPECT_TRUE(ui::quietly("删除", [] {}));
    EXPECT_TRUE(ui::guarded(nullptr, [] {}));
}
