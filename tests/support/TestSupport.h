#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "support/WorkDir.h"
#include "ui/Dialogs.h"
#include "ui/Modal.h"

class QWidget;

namespace testing_support {

// What a window showed, in order.
struct Shown {
    enum Kind { Message, Confirm, Error, OpenFile, Beep } kind;
    QString text;
};

// Records every message and answers questions from a script. A question
// without a scripted answer fails the test loudly (and answers No).
class RecordingDialogs : public ui::Dialogs {
  public:
    RecordingDialogs();
    ~RecordingDialogs() override;

    void message(QWidget*, const QString& text) override;
    bool confirm(QWidget*, const QString& text) override;
    void error(QWidget*, const QString& text) override;
    QString openFile(QWidget*, const QString& caption, const QString& dir, const QString& filter) override;
    QString chooseDirectory(QWidget*, const QString& caption, const QString& dir) override;
    void beep() override;

    void answer(bool yes) { answers.append(yes); }
    void answerFile(const QString& path) { files.append(path); }
    void answerDirectory(const QString& path) { directories.append(path); }

    QList<Shown> shown;
    QList<bool> answers;
    QStringList files;
    QStringList directories;
    // Runs when a message box would be shown (the window's state at that moment).
    std::function<void(const Shown&)> onShow;

    QStringList texts() const;
    QStringList messages() const;  // plain message boxes only
    QStringList errors() const;
    void clear() { shown.clear(); }
};

// Replaces modal shows: records the window and runs an optional script
// instead of blocking.
class ModalRecorder {
  public:
    ModalRecorder();
    ~ModalRecorder();
    QList<QWidget*> windows;
    std::function<int(QWidget*)> script;
};

// Types text as key presses, one per character (a pair outside the BMP is one
// press, as a keyboard or input method delivers it); unlike QTest::keyClicks it
// takes Chinese characters (delivered as key events carrying the text).
void typeText(QWidget* target, const QString& text);

}  // namespace testing_support
