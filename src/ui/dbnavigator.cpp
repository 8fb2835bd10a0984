// The data navigator: ten buttons with drawn glyphs, enabled by the data set's state.
#include "dbnavigator.h"

#include "application.h"
#include "dataset.h"
#include "datasource.h"
#include "formerror.h"
#include "messagedlg.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QResizeEvent>
#include <QStringList>
#include <QToolButton>

namespace {

// Both tables are indexed by TNavigateBtn: kNames gives the object names that SetVisibleButtons
// accepts, kHints the tooltip texts.
constexpr std::array<const char*, TDBNavigator::kButtonCount> kNames{
    "nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert", "nbDelete", "nbEdit", "nbPost", "nbCancel", "nbRefresh"};
constexpr std::array<const char*, TDBNavigator::kButtonCount> kHints{"First",  "Prior", "Next", "Last",   "Insert",
                                                                     "Delete", "Edit",  "Post", "Cancel", "Refresh"};

// Side in pixels of each glyph pixmap and of the buttons' icon size.
constexpr int kGlyph = 16;

QPolygonF triangle(bool pointsLeft, qreal left, qreal right)
{
    const qreal tip = pointsLeft ? left : right;
    const qreal base = pointsLeft ? right : left;
    // The triangle spans y 3 to 13 with its tip at y 8; triangle(true, 6, 12) puts the base at x
    // 12 and the tip at x 6.
    return QPolygonF({QPointF(base, 3), QPointF(base, 13), QPointF(tip, 8)});
}

// Glyphs drawn in the palette's text colour; QIcon derives the disabled look itself.
QIcon glyph(TDBNavigator::TNavigateBtn button, const QColor& ink)
{
    QPixmap pixmap(kGlyph, kGlyph);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(ink);
    switch (button) {
    // First and Last pair a triangle with a bar on the side they move towards.
    case TDBNavigator::nbFirst:
        p.drawLine(QPointF(4, 3), QPointF(4, 13));
        p.drawPolygon(triangle(true, 6, 12));
        break;
    case TDBNavigator::nbPrior:
        p.drawPolygon(triangle(true, 5, 11));
        break;
    case TDBNavigator::nbNext:
        p.drawPolygon(triangle(false, 5, 11));
        break;
    case TDBNavigator::nbLast:
        p.drawPolygon(triangle(false, 4, 10));
        p.drawLine(QPointF(12, 3), QPointF(12, 13));
        break;
    case TDBNavigator::nbInsert:
        p.drawLine(QPointF(8, 3), QPointF(8, 13));
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        break;
    case TDBNavigator::nbDelete:
        p.drawLine(QPointF(3, 8), QPointF(13, 8));
        break;
    case TDBNavigator::nbEdit:
        p.drawPolygon(QPolygonF({QPointF(3, 12), QPointF(13, 12), QPointF(8, 4)}));
        break;
    case TDBNavigator::nbPost:
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(13, 4)}));
        break;
    case TDBNavigator::nbCancel:
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case TDBNavigator::nbRefresh: {
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree: the arc starts at the top and sweeps 270°
        // anticlockwise, leaving the upper-right quarter open for the arrowhead.
        p.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
        p.setBrush(ink);
        // The arrowhead is filled without a pen so its tip stays sharp.
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(8, 0.5), QPointF(12, 3), QPointF(8, 5.5)}));
        break;
    }
    }
    return QIcon(pixmap);
}

} // namespace

// Each of the four forwarded notifications recomputes which buttons are enabled; record changes
// are not forwarded.
class TDBNavigator::Link : public TDataLink {
public:
    explicit Link(TDBNavigator* navigator) : m_navigator(navigator) {}
    void ActiveChanged() override { m_navigator->updateButtons(); }
    void DataSetChanged() override { m_navigator->updateButtons(); }
    void DataSetScrolled(int) override { m_navigator->updateButtons(); }
    void EditingChanged() override { m_navigator->updateButtons(); }

private:
    TDBNavigator* m_navigator;
};

// m_link is built in the initializer list because the constructor body ends in updateButtons,
// which reads the link.
TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent), m_link(std::make_unique<Link>(this))
{
    for (int i = 0; i < kButtonCount; ++i) {
        auto* button = new QToolButton(this);
        const auto which = static_cast<TNavigateBtn>(i);
        const QString hint = Hint(which);
        button->setObjectName(QString::fromLatin1(kNames[i]));
        button->setToolTip(hint);
        button->setStatusTip(hint);
        button->setAccessibleName(hint);
        // Every navigator button shows its hint, whatever the navigator's own setting.
        button->setProperty("showHint", true);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // Reached by Tab, not taken by a click: the edit being typed into keeps the focus.
        button->setFocusPolicy(Qt::TabFocus);
        // The button's enum is captured by value, and each click runs BtnClick inside Guarded.
        connect(button, &QToolButton::clicked, this, [this, which] { Guarded([this, which] { BtnClick(which); }); });
        m_buttons[i] = button;
    }
    makeIcons();
    updateButtons();
    layoutButtons();
}

TDBNavigator::~TDBNavigator()
{
    // The link is detached from its data source before the navigator's members are destroyed.
    m_link->SetDataSource(nullptr);
}

void TDBNavigator::SetDataSource(TDataSource* source)
{
    m_link->SetDataSource(source);
    updateButtons();
}

TDataSource* TDBNavigator::DataSource() const
{
    return m_link->DataSource();
}

QString TDBNavigator::Hint(TNavigateBtn button)
{
    return QString::fromLatin1(kHints[button]);
}

QString TDBNavigator::VisibleButtons() const
{
    // All ten buttons visible is reported as the empty string, which SetVisibleButtons reads back
    // as all; otherwise names are joined in button order, e.g. "nbFirst,nbLast".
    if (m_visible == (1u << kButtonCount) - 1)
        return QString();
    QStringList names;
    for (int i = 0; i < kButtonCount; ++i)
        if (m_visible & (1u << i))
            names << QString::fromLatin1(kNames[i]);
    return names.join(QLatin1Char(','));
}

void TDBNavigator::SetVisibleButtons(const QString& names)
{
    unsigned visible = 0;
    // Empty parts are skipped and names trimmed, so "nbFirst, ,nbNext" is accepted; a repeated
    // name only sets the same bit again.
    for (const QString& part : names.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        int found = -1;
        for (int i = 0; i < kButtonCount; ++i)
            if (name == QLatin1String(kNames[i]))
                found = i;
        // An unknown name throws before m_visible is assigned, so the buttons shown stay as they
        // were.
        if (found < 0)
            throw EFormError(QStringLiteral("Unknown navigator button \"%1\"").arg(name).toStdString());
        visible |= 1u << found;
    }
    // No names at all means every button: (1 << 10) - 1 sets all ten bits.
    m_visible = visible ? visible : (1u << kButtonCount) - 1;
    layoutButtons();
}

void TDBNavigator::BtnClick(TNavigateBtn button)
{
    TDataSet* ds = m_link->DataSet();
    // Without a data set a click does nothing.
    if (!ds)
        return;
    switch (button) {
    case nbFirst:
        ds->First();
        break;
    case nbPrior:
        ds->Prior();
        break;
    case nbNext:
        ds->Next();
        break;
    case nbLast:
        ds->Last();
        break;
    case nbInsert:
        ds->Insert();
        break;
    case nbDelete:
        // Delete runs for any answer but Cancel.
        if (MessageDlg(QStringLiteral("Delete record?"), mtConfirmation, mbOK | mbCancel) != mrCancel)
            ds->Delete();
        break;
    case nbEdit:
        ds->Edit();
        break;
    case nbPost:
        ds->Post();
        break;
    case nbCancel:
        ds->Cancel();
        break;
    case nbRefresh:
        ds->Refresh();
        break;
    }
}

void TDBNavigator::updateButtons()
{
    const TDataSet* ds = m_link->DataSet();
    const bool active = m_link->Active();
    const bool editing = m_link->Editing();
    // Each flag tests active first, so ds is only dereferenced on an active link.
    const bool empty = !active || ds->IsEmpty();
    const bool up = active && !ds->Bof();
    const bool down = active && !ds->Eof();
    // The order follows TNavigateBtn: First and Prior need room above, Next and Last room below,
    // Post and Cancel only while editing, Edit only when not editing and there is a record.
    const std::array<bool, kButtonCount> enabled{
        up,
        up,
        down,
        down,
        active,                       // Insert
        active && !empty,             // Delete
        active && !editing && !empty, // Edit
        editing,
        editing, // Post, Cancel
        active,  // Refresh
    };
    for (int i = 0; i < kButtonCount; ++i)
        m_buttons[i]->setEnabled(enabled[i]);
}

// Visible buttons are equal and fill the whole area; the pixels left over go one each to the first.
void TDBNavigator::layoutButtons()
{
    // With width 245 and 10 visible buttons: base 24 and extra 5, so the first five visible
    // buttons are 25 px and the other five 24 px, 245 in all.
    int count = 0;
    for (int i = 0; i < kButtonCount; ++i)
        count += (m_visible >> i) & 1u;
    const int width = this->width();
    const int base = count ? width / count : 0;
    int extra = count ? width % count : 0;
    int x = 0;
    for (int i = 0; i < kButtonCount; ++i) {
        QToolButton* button = m_buttons[i];
        if (!(m_visible & (1u << i))) {
            button->hide();
            continue;
        }
        // extra goes on dropping below zero, but only its test against 0 matters.
        const int w = base + (extra-- > 0 ? 1 : 0);
        button->setGeometry(x, 0, w, height());
        button->show();
        x += w;
    }
}

void TDBNavigator::makeIcons()
{
    // Icons are drawn in the ButtonText colour of the current palette, so changeEvent draws them
    // again when the palette or style changes.
    const QColor ink = palette().color(QPalette::ButtonText);
    for (int i = 0; i < kButtonCount; ++i) {
        m_buttons[i]->setIcon(glyph(static_cast<TNavigateBtn>(i), ink));
        m_buttons[i]->setIconSize(QSize(kGlyph, kGlyph));
    }
}

QSize TDBNavigator::sizeHint() const
{
    int count = 0;
    for (int i = 0; i < kButtonCount; ++i)
        count += (m_visible >> i) & 1u;
    // 24 px wide per visible button, 25 px high.
    return QSize(24 * count, 25);
}

void TDBNavigator::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Button geometry depends on the width, so every resize lays them out again.
    layoutButtons();
}

void TDBNavigator::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        makeIcons();
    if (event->type() == QEvent::EnabledChange)
        updateButtons();
    QWidget::changeEvent(event);
}
