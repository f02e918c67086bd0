// The preview window: paging, and printing through the print dialog with the
// chosen page range and copies (the dialog itself answered by a script).
#include "TestPrinters.h"
#include "reports/Layout.h"
#include "reports/PreviewDialog.h"
#include "reports/ReportOutput.h"
#include "support/CaseName.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace reports;

namespace {

// A document of n pages, each page saying its number.
LaidOutDocument pages(int n) {
    LaidOutDocument doc;
    // The title is what the print test expects as the printer's document name, and PdfOutput
    // builds the first file name "01 预览测试.pdf" from it.
    doc.title = QStringLiteral("预览测试");
    for (int i = 1; i <= n; ++i) {
        PlacedItem item;
        item.text = QStringLiteral("第%1页").arg(i);
        // Every item sits in the same rectangle, so only the text tells one page from another.
        item.rect = QRectF(20, 20, 40, 5);
        LaidOutPage page;
        page.items.append(item);
        doc.pages.append(page);
    }
    return doc;
}

// Counts page objects in the raw PDF by matching "/Type /Page" followed by any character but 's',
// so the "/Pages" tree node is left out. Returns -1 when the file cannot be opened, and a
// nonnegative expected count never equals that.
int pdfPageCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    // Latin-1 turns each byte into one character, so binary streams in the file neither fail to
    // decode nor shift the match.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    return int(QString::fromLatin1(file.readAll()).count(page));
}

// ASSERT_NE in a void helper returns only from this helper when the button is missing, and the
// calling script goes on with its next step.
void click(QWidget* window, const char* name) {
    auto* button = window->findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

// A missing label gives an empty string rather than a null dereference, so it shows up as a
// mismatch in the recorded list.
QString pageLabel(QWidget* window) {
    auto* label = window->findChild<QLabel*>(QStringLiteral("Label_page"));
    return label ? label->text() : QString();
}

// The script gets each window shown modally, and its return value becomes that window's result.
// For three pages the trace is 1, 1 (prior at the start), 2, 3 (last), 3 (next at the end), 1
// (first).
TEST(Preview, ShowsModallyAndTurnsPagesWithinTheDocument) {
    testing_support::ModalRecorder modal;
    QStringList seen;
    modal.script = [&](QWidget* w) {
        auto* preview = qobject_cast<PreviewDialog*>(w);
        // Any window other than the preview gets 0, which is QDialog::Rejected.
        if (!preview) return 0;
        seen << pageLabel(w);
        click(w, "Button_prior");  // already on the first page
        seen << pageLabel(w);
        click(w, "Button_next");
        seen << pageLabel(w);
        click(w, "Button_last");
        seen << pageLabel(w);
        click(w, "Button_next");  // already on the last page
        seen << pageLabel(w);
        click(w, "Button_first");
        seen << pageLabel(w);
        // Back on the first page, the prior button must be disabled as well as doing nothing.
        EXPECT_FALSE(w->findChild<QPushButton*>(QStringLiteral("Button_prior"))->isEnabled());
        click(w, "Button_close");
        return int(QDialog::Accepted);
    };
    DeviceOutput().preview(pages(3));
    ASSERT_EQ(modal.windows.size(), 1);
    EXPECT_EQ(seen, (QStringList{"第 1 页 / 共 3 页", "第 1 页 / 共 3 页", "第 2 页 / 共 3 页",
                                 "第 3 页 / 共 3 页", "第 3 页 / 共 3 页", "第 1 页 / 共 3 页"}));
}

// One row of the parameter table: whether the print dialog is accepted, the page range, the copy
// count and how many pages the PDF must hold.
struct PrintCase {
    const char* name;
    bool accept;
    int from, to;  // 0, 0: all pages
    int copies;
    int expectedPages;  // -1: nothing written
};

// gtest calls this to print a parameter, so failures and test names show the case name instead of
// raw bytes.
void PrintTo(const PrintCase& c, std::ostream* os) {
    *os << c.name;
}

class PreviewPrint : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PreviewPrint, PrintsTheChosenPagesAndCopies) {
    const PrintCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    testing_support::ModalRecorder modal;
    // Exactly one print dialog must appear per preview print, whatever the case.
    int dialogs = 0;
    modal.script = [&](QWidget* w) {
        if (qobject_cast<PreviewDialog*>(w)) {
            click(w, "Button_print");
            return int(QDialog::Accepted);
        }
        auto* dialog = qobject_cast<QPrintDialog*>(w);
        EXPECT_NE(dialog, nullptr);
        if (!dialog) return 0;
        ++dialogs;
        QPrinter* printer = dialog->printer();
        EXPECT_EQ(printer->docName(), QStringLiteral("预览测试"));
        EXPECT_EQ(dialog->minPage(), 1);
        // The page bounds offered must match the four-page document made below.
        EXPECT_EQ(dialog->maxPage(), 4);
        // A rejection returns before an output file is set, so the cancelled case expects no file
        // at the path.
        if (!c.accept) return int(QDialog::Rejected);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        // From = 0 leaves the printer's default range, which prints all pages. "range" 2–3 with
        // one copy gives 2 pages, and "copies" with two copies gives 2 × 2 = 4.
        if (c.from > 0) {
            printer->setPrintRange(QPrinter::PageRange);
            printer->setFromTo(c.from, c.to);
        }
        printer->setCopyCount(c.copies);
        return int(QDialog::Accepted);
    };
    DeviceOutput().preview(pages(4));
    EXPECT_EQ(dialogs, 1);
    if (c.expectedPages < 0)
        EXPECT_FALSE(QFile::exists(path));
    else
        EXPECT_EQ(pdfPageCount(path), c.expectedPages);
}

INSTANTIATE_TEST_SUITE_P(Cases, PreviewPrint,
                         ::testing::Values(PrintCase{"all", true, 0, 0, 1, 4},
                                           PrintCase{"range", true, 2, 3, 1, 2},
                                           // A PDF file cannot make copies itself: the pages repeat.
                                           PrintCase{"copies", true, 2, 3, 2, 4},
                                           PrintCase{"cancelled", false, 0, 0, 1, -1}),
                         testing_support::CaseName());

TEST(PdfOutput, WritesOneFilePerJob) {
    QTemporaryDir dir;
    PdfOutput pdf(dir.path());
    pdf.print(pages(2));
    pdf.setNextName(QStringLiteral("named"));
    pdf.preview(pages(1));
    ASSERT_EQ(pdf.files().size(), 2);
    EXPECT_EQ(pdf.files()[0], dir.filePath(QStringLiteral("01 预览测试.pdf")));
    EXPECT_EQ(pdf.files()[1], dir.filePath(QStringLiteral("named.pdf")));
    EXPECT_EQ(pdfPageCount(pdf.files()[0]), 2);
    EXPECT_EQ(pdfPageCount(pdf.files()[1]), 1);
}

TEST(PdfOutput, AnUnwritablePlaceIsAnError) {
    PdfOutput pdf(QStringLiteral("/nonexistent/dir"));
    EXPECT_THROW(pdf.print(pages(1)), ReportError);
}

}  // namespace
