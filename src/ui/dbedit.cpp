// The data-aware edit: follows its field through a data link and starts edits on the first change.
#include "dbedit.h"

#include "application.h"
#include "dataset.h"
#include "datasource.h"
#include "field.h"
#include "fieldformat.h"

#include <QDropEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>

#include <limits>

namespace {

constexpr int kDefaultMaxLength = 8192;
// QLineEdit's default of 32767 is a limit too.
constexpr int kNoLimit = std::numeric_limits<int>::max();

// Keys that change the text; they start an edit of the data set before they act.
bool changesText(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Undo)
        || event->matches(QKeySequence::Redo) || event->matches(QKeySequence::Delete)
        || event->matches(QKeySequence::DeleteStartOfWord) || event->matches(QKeySequence::DeleteEndOfWord)
        || event->matches(QKeySequence::DeleteEndOfLine) || event->matches(QKeySequence::DeleteCompleteLine)
        || event->matches(QKeySequence::Backspace))
        return true;
    if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        return true;
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

} // namespace

class TDBEdit::Link : public TDataLink {
public:
    explicit Link(TDBEdit* edit) : m_edit(edit) {}

    void ActiveChanged() override { m_edit->Reset(); }
    void DataSetChanged() override { m_edit->Reset(); }
    void DataSetScrolled(int) override { m_edit->Reset(); }
    void RecordChanged(const TField* field) override
    {
        if (!field || field == m_edit->Field())
            m_edit->Reset();
    }
    void EditingChanged() override
    {
        // Leaving edit state (post, cancel) shows the stored value; entering it keeps what is typed.
        if (!Editing())
            m_edit->Reset();
    }
    void UpdateData() override { m_edit->UpdateRecord(); }

private:
    TDBEdit* m_edit;
};

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent), m_link(std::make_unique<Link>(this))
{
    setMaxLength(kDefaultMaxLength);
    connect(this, &QLineEdit::textEdited, this, &TDBEdit::onTextEdited);
    Reset();
}

TDBEdit::~TDBEdit()
{
    m_link->SetDataSource(nullptr);
}

void TDBEdit::SetDataSource(TDataSource* source)
{
    m_link->SetDataSource(source);
    Reset();
}

TDataSource* TDBEdit::DataSource() const
{
    return m_link->DataSource();
}

void TDBEdit::SetDataField(const QString& fieldName)
{
    m_dataField = fieldName;
    Reset();
}

TField* TDBEdit::Field() const
{
    TDataSet* ds = m_link->DataSet();
    if (!ds || !ds->Active() || m_dataField.isEmpty())
        return nullptr;
    return ds->FindField(m_dataField.toStdString());
}

bool TDBEdit::canEdit() const
{
    return !isReadOnly() && Field();
}

void TDBEdit::setMaxLength(int length)
{
    QLineEdit::setMaxLength(length == 0 ? kNoLimit : length);
}

void TDBEdit::Reset()
{
    m_modified = false;
    showField();
}

void TDBEdit::showField()
{
    if (m_beginning)
        return;
    TField* field = Field();
    const bool active = m_link->Active();
    // A closed data set leaves its edits empty and closed to input; only what we disabled comes back.
    if (!active && m_link->DataSource() && isEnabled()) {
        setEnabled(false);
        m_disabledByLink = true;
    } else if (active && m_disabledByLink) {
        setEnabled(true);
        m_disabledByLink = false;
    }
    QString text;
    if (field)
        text = hasFocus() && canEdit() ? EditText(*field) : DisplayText(*field);
    if (text != this->text()) {
        m_showing = true;
        setText(text);
        m_showing = false;
    }
    m_shownText = text;
    setModified(false);
}

bool TDBEdit::beginChange(bool beforeChange)
{
    if (!canEdit())
        return false;
    TDataSet* ds = m_link->DataSet();
    if (ds->Editing())
        return true;
    if (!m_link->DataSource()->AutoEdit())
        return false;
    m_beginning = true;
    const bool started = Guarded([ds] { ds->Edit(); });
    m_beginning = false;
    // A follower that failed (the sales could not be written) was shown; the edit itself began, so the
    // key still goes in.
    if (!started && !ds->Editing())
        return false;
    // Edit() on an empty data set appended a row: show its (empty) value before the key acts.
    // A change already made (a paste from the context menu) stays as it is.
    if (TField* field = Field(); beforeChange && field && !m_modified) {
        const QString text = EditText(*field);
        if (text != this->text()) {
            m_showing = true;
            setText(text);
            m_showing = false;
        }
        m_shownText = text;
    }
    return ds->Editing();
}

bool TDBEdit::acceptsChar(QChar c) const
{
    const TField* field = Field();
    return !field || IsValidChar(*field, c);
}

void TDBEdit::UpdateRecord()
{
    if (!m_modified)
        return;
    TField* field = Field();
    if (!field || !m_link->Editing())
        return;
    SetFieldFromText(*field, text());
    m_modified = false;
}

void TDBEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_link->Active()) {
        Reset();
        selectAll();
        event->accept();
        return;
    }
    if (changesText(event) && !isReadOnly() && m_link->DataSource()) {
        const QString typed = event->text();
        const bool isChar = !typed.isEmpty() && typed.at(0).isPrint()
                            && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
        // A character the field cannot take is dropped before it can start an edit.
        if ((isChar && !acceptsChar(typed.at(0))) || !beginChange()) {
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TDBEdit::inputMethodEvent(QInputMethodEvent* event)
{
    if (!event->commitString().isEmpty() && m_link->DataSource() && !beginChange()) {
        event->accept();
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

void TDBEdit::dropEvent(QDropEvent* event)
{
    if (m_link->DataSource() && !beginChange()) {
        event->ignore();
        return;
    }
    QLineEdit::dropEvent(event);
}

// Every change of the text by the user ends here, whatever its way (keys, context menu, drops).
// Only the part that came in is filtered and put in capitals; the rest was there before.
void TDBEdit::onTextEdited(const QString& text)
{
    if (m_showing || !m_link->DataSource()) {
        m_shownText = text;
        return;
    }
    if (!m_link->Editing() && !beginChange(false)) {
        Reset();
        return;
    }
    const QString& before = m_shownText;
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < text.size() && before.at(prefix) == text.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < text.size() - prefix
           && before.at(before.size() - 1 - suffix) == text.at(text.size() - 1 - suffix))
        ++suffix;
    const QString entered = text.mid(prefix, text.size() - prefix - suffix);
    QString accepted;
    accepted.reserve(entered.size());
    for (QChar c : entered)
        if (acceptsChar(c))
            accepted += m_upperCase ? c.toUpper() : c;
    if (accepted != entered) {
        const QString fixed = text.left(prefix) + accepted + text.right(suffix);
        m_showing = true;
        setText(fixed);
        setCursorPosition(static_cast<int>(prefix + accepted.size()));
        m_showing = false;
    }
    m_shownText = this->text();
    m_modified = true;
}

void TDBEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (!m_modified)
        showField();
}

void TDBEdit::focusOutEvent(QFocusEvent* event)
{
    // Another window or a pop-up taking the focus (a message box, the context menu) gives it back:
    // only a move to another control is leaving. Text the field refuses stays for the user to correct.
    const bool leaving = event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
    if (leaving && (!m_modified || Guarded([this] { UpdateRecord(); })))
        showField();
    QLineEdit::focusOutEvent(event);
}

bool TDBEdit::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTipChange)
        setAccessibleDescription(toolTip());
    return QLineEdit::event(event);
}
