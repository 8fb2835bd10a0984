// A window shown modally until its modal result is set; Enter and Escape press no button.
#pragma once

#include "modalresult.h"

#include <QDialog>

class TForm : public QDialog {
    Q_OBJECT
public:
    // A fixed-size dialog: a system menu with the close box, and minimise, but no maximise.
    static constexpr Qt::WindowFlags kFixedDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                                         | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                                                         | Qt::WindowCloseButtonHint;

    explicit TForm(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~TForm() override;

    // Clears the modal result, shows the window modally and returns the result it closed with.
    int ShowModal();
    // A non-zero result ends the modal showing.
    void SetModalResult(int result);
    int ModalResult() const { return m_modalResult; }

    // Every QPushButton with a dynamic int property "modalResult" sets that result when clicked;
    // no push button is a default one. Call after setupUi; safe to call again.
    void BindModalButtons();

    // Centres the window's frame, title bar included, on its screen.
    void CentreOnScreen();

    void done(int result) override;
    void reject() override; // the close box: mrCancel

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int m_modalResult = mrNone;
};
