// A single-line edit that shows and edits one field of its data source's current row.
#pragma once

#include <QLineEdit>
#include <QString>

#include <memory>

class TDataSource;
class TField;

class TDBEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString dataField READ DataField WRITE SetDataField)
    Q_PROPERTY(bool upperCase READ UpperCase WRITE SetUpperCase)
    // Set by name too (setProperty), the limit still goes through setMaxLength.
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength)
public:
    explicit TDBEdit(QWidget* parent = nullptr);
    ~TDBEdit() override;

    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const;

    QString DataField() const { return m_dataField; }
    void SetDataField(const QString& fieldName);
    // Letters entered become capitals.
    bool UpperCase() const { return m_upperCase; }
    void SetUpperCase(bool on) { m_upperCase = on; }
    // 0 means no limit, where QLineEdit would take no character at all. Hides QLineEdit's own.
    void setMaxLength(int length);

    // The bound field, nullptr without a source, an open data set or a field of that name.
    TField* Field() const;
    // Text typed and not yet handed to the field.
    bool Modified() const { return m_modified; }

    // Hands typed text to the field (raises EDatabaseError for text the field cannot take).
    void UpdateRecord();
    // Shows the field's value again, dropping typed text.
    void Reset();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class Link;
    friend class Link;

    bool canEdit() const;
    // Puts the data set into edit state; false when no change is allowed.
    bool beginChange(bool beforeChange = true);
    void showField(); // display or edit text, by focus
    void onTextEdited(const QString& text);
    bool acceptsChar(QChar c) const;

    std::unique_ptr<Link> m_link;
    QString m_dataField;
    QString m_shownText; // the text before the user's latest change
    bool m_upperCase = false;
    bool m_modified = false;
    bool m_showing = false;   // set while the edit writes its own text
    bool m_beginning = false; // set while the edit starts an edit of the data set
    bool m_disabledByLink = false;
};
