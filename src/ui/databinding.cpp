// Binding of data-aware controls to data sources named in a form's description.
#include "databinding.h"

#include "componentregistry.h"
#include "dbedit.h"
#include "dbgrid.h"
#include "dbnavigator.h"
#include "formerror.h"

#include <QVariant>
#include <QWidget>

namespace {

template <class Control>
void bindAll(QWidget* form)
{
    // findChildren searches recursively, so controls nested inside containers are bound too.
    for (Control* control : form->findChildren<Control*>()) {
        const QString name = control->property("dataSource").toString();
        // Controls without the property keep whatever source they already have.
        if (name.isEmpty())
            continue;
        TDataSource* source = FindDataSource(name, form->objectName());
        // The message reads, for example, edName : Data source "dsX" not found. Controls bound
        // earlier in this pass keep their new sources.
        if (!source)
            throw EFormError(
                QStringLiteral("%1 : Data source \"%2\" not found").arg(control->objectName(), name).toStdString());
        control->SetDataSource(source);
    }
}

} // namespace

void BindDataControls(QWidget* form)
{
    if (!form)
        return;
    // The kinds are bound in this order. An error in one kind stops the binding of the kinds after
    // it.
    bindAll<TDBEdit>(form);
    bindAll<TDBGrid>(form);
    bindAll<TDBNavigator>(form);
}
