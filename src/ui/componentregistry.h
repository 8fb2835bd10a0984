// Data sources by qualified name ("fMain.dsCust"), so one window's controls can show another's data.
#pragma once

#include <QString>

class TDataSource;

void RegisterDataSource(const QString& qualifiedName, TDataSource* source);
void UnregisterDataSource(const QString& qualifiedName);
// A bare name ("dsCust") is looked up as "<ownerForm>.dsCust", a dotted one as it stands.
// nullptr when nothing is registered under it.
TDataSource* FindDataSource(const QString& name, const QString& ownerForm = QString());
