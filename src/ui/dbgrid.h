// A data grid: the rows of its data source's data set, with a title row, a row indicator and
// in-place editing that writes into the data set.
#pragma once

#include <QFont>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTableView>

class TDataSource;
class TDBGridModel;
class TField;

class TDBGrid : public QTableView {
    Q_OBJECT
    Q_PROPERTY(QStringList columns READ Columns WRITE SetColumns)
    Q_PROPERTY(bool readOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QFont titleFont READ TitleFont WRITE SetTitleFont)
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;
    using QTableView::edit;

    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const;

    // Entries "field|title|width|button" (see TGridColumn); empty: one column per field.
    QStringList Columns() const;
    void SetColumns(const QStringList& entries);

    // Read-only: no editing, adding or deleting; clicking rows still moves the cursor.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on);

    QFont TitleFont() const { return m_titleFont; }
    void SetTitleFont(const QFont& font);

    TDBGridModel* GridModel() const { return m_model; }
    int ColumnCount() const;
    // The width a column takes without a stored one: display width × average character width
    // of the grid's font, never narrower than its title.
    int DefaultColumnWidth(int column) const;

    // The open cell editor, nullptr when no cell is being edited.
    QLineEdit* CellEditor() const { return m_editor; }

signals:
    void editButtonClick();
    void dblClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class TDBGridDelegate;

    void applyColumnLayout();
    void followCursor();
    bool moveDataSetTo(int row);
    void onFocusChanged(QWidget* old, QWidget* now);
    void onEditorCreated(QLineEdit* editor, const QModelIndex& cell);
    void onEditorTextEdited();
    void onEllipsisClicked();
    void onIndicatorPressed(int row);
    void showEllipsis(const QModelIndex& cell);
    void commitEditor(); // raises for text the field cannot take
    bool ownsWidget(const QWidget* widget) const;
    QModelIndex cellInRow(int row) const;
    bool editable() const;

    TDBGridModel* m_model = nullptr;
    QPointer<QLineEdit> m_editor;
    QPersistentModelIndex m_editorCell;
    QFont m_titleFont;
    bool m_readOnly = false;
    bool m_following = false; // set while the grid moves its own current index
    bool m_commitFailed = false;
    bool m_committing = false;
};
