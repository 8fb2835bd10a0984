// The registry of data sources by qualified name.
#include "componentregistry.h"

#include <QHash>

namespace {

QHash<QString, TDataSource*>& registry()
{
    // There is one map for the whole program. Registering a name that is already present replaces
    // the earlier source.
    static QHash<QString, TDataSource*> sources;
    return sources;
}

} // namespace

void RegisterDataSource(const QString& qualifiedName, TDataSource* source)
{
    registry().insert(qualifiedName, source);
}

void UnregisterDataSource(const QString& qualifiedName)
{
    registry().remove(qualifiedName);
}

TDataSource* FindDataSource(const QString& name, const QString& ownerForm)
{
    // "dsCust" with owner "fMain" is looked up as "fMain.dsCust". "fOther.dsCust", or any name
    // with an empty owner, is used as given.
    const QString key =
        name.contains(QLatin1Char('.')) || ownerForm.isEmpty() ? name : ownerForm + QLatin1Char('.') + name;
    return registry().value(key, nullptr);
}
