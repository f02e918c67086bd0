/*
 * Lays out data-entry pages from lists of FieldSpec. FieldGrid::build creates each control, by the
 * spec's own factory or by its control type, sets its width from a count of digit widths, adds a
 * right-aligned label carrying the required mark and places both in the page grid or in a nested
 * grid shared by one group box or block. labelColour keeps the described blue or teal on a light
 * palette and lightens it on a dark one until its contrast with the window reaches 4.5, and
 * FieldLabel applies it again whenever its palette changes.
 */
#include "ui/FieldTable.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// A spec's own factory wins; its widget is cast to the type the spec's control pointer names and
// stored there, so the form's member points at the widget placed in the grid.
QWidget* create(const FieldSpec& f, QWidget* parent, store::Dataset* table) {
    if (f.make) {
        QWidget* w = f.make(parent);
        std::visit([w](auto target) { *target = static_cast<std::remove_pointer_t<decltype(target)>>(w); },
                   f.control);
        return w;
    }
    // Otherwise the control type picks the constructor: a DBEdit gets the dataset and column, a
    // DBLookupComboBox the spec's list, any other type only its parent.
    return std::visit(
        [&](auto target) -> QWidget* {
            using T = std::remove_pointer_t<std::remove_pointer_t<decltype(target)>>;
            T* w = nullptr;
            if constexpr (std::is_same_v<T, DBEdit>)
                w = new DBEdit(table, QString::fromLatin1(f.column), parent);
            else if constexpr (std::is_same_v<T, DBLookupComboBox>)
                w = new DBLookupComboBox(f.list, parent);
            else
                w = new T(parent);
            *target = w;
            return w;
        },
        f.control);
}

QColor describedColour(LabelColour c) {
    switch (c) {
        case LabelColour::Blue:
            return QColor(0, 0, 255);
        case LabelColour::Teal:
            return QColor(0, 128, 128);
        case LabelColour::Text:
            break;
    }
    // Text gives an invalid colour, which callers read as keeping the palette's own text colour.
    return {};
}

double luminance(const QColor& c) {
    auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    // Relative luminance of an sRGB colour: white gives 1, black 0, pure blue 0.0722.
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// A label of a required field: its colour follows the palette it is shown in.
class FieldLabel : public QLabel {
  public:
    FieldLabel(const QString& text, LabelColour colour, QWidget* parent)
        : QLabel(text, parent), colour_(colour) {
        applyColour();
    }

  protected:
    void changeEvent(QEvent* e) override {
        QLabel::changeEvent(e);
        if (e->type() == QEvent::PaletteChange) applyColour();
    }

  private:
    void applyColour() {
        const QColor c = labelColour(colour_, palette());
        // An invalid colour (the Text case) leaves the palette alone; the equality check also ends
        // the loop setPalette would start, since setting the palette sends another PaletteChange
        // that reaches this call again.
        if (!c.isValid() || palette().color(QPalette::WindowText) == c) return;
        QPalette p = palette();
        p.setColor(QPalette::WindowText, c);
        setPalette(p);
    }
    LabelColour colour_;
};

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    // Ranges from 1 for equal colours to 21 for white against black: (1 + 0.05) / (0 + 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor labelColour(LabelColour c, const QPalette& palette) {
    const QColor described = describedColour(c);
    if (!described.isValid()) return described;
    const QColor background = palette.color(QPalette::Window);
    // A light palette (dark text on a light window) keeps the described colours.
    if (luminance(background) >= luminance(palette.color(QPalette::WindowText))) return described;
    float h = 0, sat = 0, l = 0;
    described.getHslF(&h, &sat, &l);
    QColor lighter = described;
    // Lightness rises 0.01 per step until the contrast reaches 4.5 or lightness passes 1, e.g.
    // pure blue on a black window starts at (0.0722 + 0.05) / 0.05, about 2.4, and so is
    // lightened.
    for (; l <= 1.0f && contrastRatio(lighter, background) < 4.5; l += 0.01f)
        lighter = QColor::fromHslF(h, sat, std::min(l, 1.0f));
    return lighter;
}

QString requiredMark(LabelColour c) {
    switch (c) {
        case LabelColour::Blue:
            return QStringLiteral("*");
        case LabelColour::Teal:
            return QStringLiteral("△");
        case LabelColour::Text:
            break;
    }
    return {};
}

QString requiredDescription(LabelColour c) {
    switch (c) {
        case LabelColour::Blue:
            return QStringLiteral("必填");
        case LabelColour::Teal:
            return QStringLiteral("在一定条件下必填");
        case LabelColour::Text:
            break;
    }
    return {};
}

QString requiredLegend() {
    return QStringLiteral("* 必填　△ 按条件必填");
}

int widthForChars(const QWidget* control, int chars) {
    // The width of that many '0' characters; a combo box or line edit then adds its style's frame,
    // arrow or margins, so chars 10 fits ten digits inside the control.
    const int text = control->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0')));
    if (auto* combo = qobject_cast<const QComboBox*>(control)) {
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = combo->isEditable();
        return combo->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(text, 1), combo).width();
    }
    if (auto* edit = qobject_cast<const QLineEdit*>(control)) {
        QStyleOptionFrame opt;
        opt.initFrom(edit);
        opt.lineWidth =
            edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
        // The text margins and the cursor, as QLineEdit counts them.
        return edit->style()
            ->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(text + 4 + 2, 1), edit)
            .width();
    }
    return text;
}

FieldGrid::FieldGrid(QWidget* page, store::Dataset* table)
    : page_(page), table_(table), grid_(new QGridLayout(page)) {}

FieldGrid::Nested& FieldGrid::nestedFor(const FieldSpec& f) {
    // The prefix keeps a group and a block with the same text apart; the first spec of a key fixes
    // the nested grid's first row and places it across the full width of the page grid.
    const QString key =
        f.group ? "group:" + QString::fromUtf8(f.group) : "block:" + QString::fromUtf8(f.block);
    for (Nested& n : nested_)
        if (n.key == key) return n;
    QGridLayout* g = nullptr;
    if (f.group) {
        auto* box = new QGroupBox(QString::fromUtf8(f.group), page_);
        g = new QGridLayout(box);
        grid_->addWidget(box, f.row, 0, 1, -1);
    } else {
        g = new QGridLayout;
        // A block has no margins of its own and the page's spacing, so its fields line up with
        // those around it.
        g->setContentsMargins(0, 0, 0, 0);
        g->setSpacing(grid_->spacing());
        grid_->addLayout(g, f.row, 0, 1, -1);
    }
    nested_.append({key, f.row, g});
    return nested_.last();
}

QLabel* FieldGrid::labelOf(const QWidget* control) const {
    for (const auto& [w, l] : labels_)
        if (w == control) return l;
    return nullptr;
}

void FieldGrid::build(const QList<FieldSpec>& fields) {
    for (const FieldSpec& f : fields) {
        QGridLayout* g = grid_;
        int row = f.row;
        if (f.group || f.block) {
            const Nested& n = nestedFor(f);
            g = n.grid;
            // Rows of a nested grid count from its first row, e.g. a group opened at row 3 puts a
            // spec of row 5 on its row 2.
            row = f.row - n.firstRow;
        }
        // A group's controls belong to its box; every other control belongs to the page.
        QWidget* parent = g->parentWidget() ? g->parentWidget() : page_;
        QWidget* w = create(f, parent, table_);
        w->setObjectName(QString::fromLatin1(f.name));
        if (f.hint) w->setToolTip(QString::fromUtf8(f.hint));
        if (auto* b = qobject_cast<QPushButton*>(w))
            b->setText(QString::fromUtf8(f.text));  // as wide as its caption needs
        else
            w->setMinimumWidth(widthForChars(w, f.chars));
        int col = f.col;
        if (f.label) {
            const QString text = QString::fromUtf8(f.label);
            // The mark is part of the visible text, e.g. * before a required field's label, and
            // FieldLabel colours the whole label.
            auto* l = new FieldLabel(requiredMark(f.colour) + text, f.colour, parent);
            l->setObjectName("Label_" + w->objectName());
            // The buddy lets the label's shortcut move focus to the control.
            l->setBuddy(w);
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (f.colour != LabelColour::Text) {
                // A screen reader names the field without the mark and says that it is required.
                w->setAccessibleName(text);
                w->setAccessibleDescription(requiredDescription(f.colour));
            }
            g->addWidget(l, row, col, 1, f.labelSpan);
            labels_.append({w, l});
            // The control starts right after the columns the label spans.
            col += f.labelSpan;
        }
        g->addWidget(w, row, col, 1, f.span);
    }
    // In a nested grid only the last column grows; the others keep their width.
    for (const Nested& n : nested_) {
        // columnCount counts every column used, so last is the rightmost; a control ending before
        // it, labels aside, is capped at its minimum width.
        const int last = n.grid->columnCount() - 1;
        n.grid->setColumnStretch(last, 1);
        for (int i = 0; i < n.grid->count(); ++i) {
            int row, col, rows, cols;
            n.grid->getItemPosition(i, &row, &col, &rows, &cols);
            QWidget* w = n.grid->itemAt(i)->widget();
            if (w && col + cols - 1 < last && !qobject_cast<QLabel*>(w))
                w->setMaximumWidth(w->minimumWidth());
        }
    }
}

void FieldGrid::addButtons(int row, std::initializer_list<Button> buttons, bool right, int col) {
    auto* line = new QHBoxLayout;
    if (right) line->addStretch();
    // Each new button is written through the caller's pointer, so the form keeps its handle.
    for (const Button& b : buttons) {
        *b.button = new QPushButton(QString::fromUtf8(b.caption), page_);
        (*b.button)->setObjectName(QString::fromLatin1(b.name));
        line->addWidget(*b.button);
    }
    // A span of -1 runs the row of buttons to the grid's right edge; with right true the stretch
    // pushes them there.
    grid_->addLayout(line, row, col, 1, -1);
}

void FieldGrid::setSpacing(const QMargins& margins, int horizontal, int vertical) {
    grid_->setContentsMargins(margins);
    grid_->setHorizontalSpacing(horizontal);
    grid_->setVerticalSpacing(vertical);
}

void fitFixedSize(QWidget* window, QSize described) {
    // The described size is grown to the minimum size hint where it falls short, then fixed, so
    // the window cannot be resized.
    window->setFixedSize(described.expandedTo(window->minimumSizeHint()));
}

}  // namespace ui
