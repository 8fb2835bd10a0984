// A row of buttons that moves through and edits the data set of its data source.
#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <memory>

class QToolButton;
class TDataSource;

class TDBNavigator : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString visibleButtons READ VisibleButtons WRITE SetVisibleButtons)
public:
    enum TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
    Q_ENUM(TNavigateBtn)
    static constexpr int kButtonCount = 10;

    explicit TDBNavigator(QWidget* parent = nullptr);
    ~TDBNavigator() override;

    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const;

    // Comma list of button names ("nbFirst,nbPrior,nbNext,nbLast"); empty means all ten.
    // An unknown name raises EFormError.
    QString VisibleButtons() const;
    void SetVisibleButtons(const QString& names);

    // The button, named "nbFirst" … "nbRefresh"; hidden ones exist too.
    QToolButton* Button(TNavigateBtn button) const { return m_buttons[button]; }
    static QString Hint(TNavigateBtn button); // "First" … "Refresh"

    // What a click on `button` does; raises what the data set raises.
    void BtnClick(TNavigateBtn button);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Link;
    friend class Link;

    void updateButtons();
    void layoutButtons();
    void makeIcons();

    std::unique_ptr<Link> m_link;
    std::array<QToolButton*, kButtonCount> m_buttons{};
    unsigned m_visible = (1u << kButtonCount) - 1;
};
