// Binds a form's data-aware controls to their data sources, as named in the form's description.
#pragma once

class QWidget;

// Every TDBEdit, TDBGrid and TDBNavigator under `form` with a non-empty dynamic QString property
// "dataSource" gets that source (resolved by FindDataSource against form->objectName()).
// An unknown name raises EFormError: a form that cannot be built must not start.
void BindDataControls(QWidget* form);
