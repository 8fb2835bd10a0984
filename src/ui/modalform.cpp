// Modal showing with modal results, as the program's dialogs expect it.
#include "modalform.h"

#include "screencentre.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QVariant>

TForm::TForm(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

void TForm::CentreOnScreen()
{
    ::CentreOnScreen(this);
}

TForm::~TForm() = default;

int TForm::ShowModal()
{
    // Both results are cleared so a result left from an earlier showing cannot end or answer this
    // one.
    m_modalResult = mrNone;
    setResult(mrNone);
    BindModalButtons();
    exec();
    // Returns the stored result rather than exec's value, since SetModalResult and done both keep
    // it there.
    return m_modalResult;
}

void TForm::SetModalResult(int result)
{
    m_modalResult = result;
    // While hidden the result is only stored; mrNone never closes.
    if (result != mrNone && isVisible())
        QDialog::done(result);
}

void TForm::done(int result)
{
    m_modalResult = result;
    QDialog::done(result);
}

void TForm::reject()
{
    // Routed through done so the stored result becomes mrCancel too.
    done(mrCancel);
}

void TForm::BindModalButtons()
{
    for (QPushButton* button : findChildren<QPushButton*>()) {
        // Enter must press nothing, so no button may become the default one.
        button->setAutoDefault(false);
        button->setDefault(false);
        const QVariant result = button->property("modalResult");
        // The marker property keeps repeated calls, from showEvent and ShowModal, from connecting
        // a button twice.
        if (!result.isValid() || button->property("modalResultBound").toBool())
            continue;
        button->setProperty("modalResultBound", true);
        connect(button, &QPushButton::clicked, this,
                [this, button] { SetModalResult(button->property("modalResult").toInt()); });
    }
}

void TForm::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // Swallowed so that QDialog neither presses a button on Enter nor rejects on Escape.
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TForm::showEvent(QShowEvent* event)
{
    BindModalButtons();
    QDialog::showEvent(event);
}
