/*
 * Test doubles for the program's dialog and modal seams, plus a typing helper. RecordingDialogs
 * installs itself as the dialogs for its lifetime and appends each message, question, error, file
 * or directory choice and beep to `shown` in order. It answers questions and choices from queues
 * the test fills beforehand, and its texts, messages and errors views filter that log.
 * ModalRecorder likewise replaces modal shows with a record and an optional script. Each
 * destructor resets its seam to none, not to what it replaced.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

namespace testing_support {

RecordingDialogs::RecordingDialogs() {
    ui::setDialogs(this);
}
RecordingDialogs::~RecordingDialogs() {
    ui::setDialogs(nullptr);
}

void RecordingDialogs::message(QWidget*, const QString& text) {
    shown.append({Shown::Message, text});
    // onShow sees the entry just recorded, before any answer is taken, so a test can inspect the
    // window as the box would appear.
    if (onShow) onShow(shown.last());
}

bool RecordingDialogs::confirm(QWidget*, const QString& text) {
    shown.append({Shown::Confirm, text});
    if (onShow) onShow(shown.last());
    if (answers.isEmpty()) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return false;
    }
    // Answers are used first in, first out: answer(true) then answer(false) gives Yes to the first
    // question and No to the second.
    return answers.takeFirst();
}

void RecordingDialogs::error(QWidget*, const QString& text) {
    shown.append({Shown::Error, text});
    if (onShow) onShow(shown.last());
}

QString RecordingDialogs::openFile(QWidget*, const QString& caption, const QString&, const QString&) {
    shown.append({Shown::OpenFile, caption});
    // An empty queue gives an empty path.
    return files.isEmpty() ? QString() : files.takeFirst();
}

QString RecordingDialogs::chooseDirectory(QWidget*, const QString& caption, const QString&) {
    // Directory choices are logged under the OpenFile kind, so texts() leaves them out along with
    // file choices.
    shown.append({Shown::OpenFile, caption});
    return directories.isEmpty() ? QString() : directories.takeFirst();
}

void RecordingDialogs::beep() {
    shown.append({Shown::Beep, QString()});
}

QStringList RecordingDialogs::texts() const {
    QStringList t;
    for (const Shown& s : shown)
        if (s.kind != Shown::Beep && s.kind != Shown::OpenFile) t.append(s.text);
    return t;
}

QStringList RecordingDialogs::messages() const {
    QStringList t;
    for (const Shown& s : shown)
        if (s.kind == Shown::Message) t.append(s.text);
    return t;
}

QStringList RecordingDialogs::errors() const {
    QStringList t;
    for (const Shown& s : shown)
        if (s.kind == Shown::Error) t.append(s.text);
    return t;
}

ModalRecorder::ModalRecorder() {
    ui::setModalHandler([this](QWidget* w) {
        windows.append(w);
        // With no script the modal show returns 0 at once; the window is still recorded.
        return script ? script(w) : 0;
    });
}

ModalRecorder::~ModalRecorder() {
    ui::setModalHandler({});
}

void typeText(QWidget* target, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // ASCII goes through QTest::keyClick, which maps the character to a key; anything else is
        // sent as a bare press and release with key 0 and the text.
        if (ch.unicode() < 0x80) {
            QTest::keyClick(target, ch.toLatin1());
            continue;
        }
        // A character outside the BMP arrives as one key event carrying its pair.
        QString typed(ch);
        // A high surrogate followed by its low one is sent as one event and the index skips the
        // low one: U+20000 is two QChars but one press.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            typed += text.at(++i);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, typed);
        QApplication::sendEvent(target, &release);
    }
}

}  // namespace testing_support
