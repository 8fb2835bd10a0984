// Data sources and their links: the observer joints between a data set and what follows it.
#include "datasource.h"

#include "dataset.h"

#include <algorithm>

TDataLink::~TDataLink()
{
    // Leaving the source removes this link from its list, so the source never calls a destroyed
    // link.
    SetDataSource(nullptr);
}

void TDataLink::SetDataSource(TDataSource* source)
{
    if (source == m_source)
        return;
    // A link is in at most one source's list: the old source drops it before the new one adds it.
    if (m_source)
        m_source->removeLink(this);
    m_source = source;
    if (m_source)
        m_source->addLink(this);
}

TDataSet* TDataLink::DataSet() const
{
    return m_source ? m_source->DataSet() : nullptr;
}

bool TDataLink::Active() const
{
    const TDataSet* ds = DataSet();
    return ds && ds->Active();
}

bool TDataLink::Editing() const
{
    const TDataSet* ds = DataSet();
    return ds && ds->Editing();
}

TDataSource::~TDataSource()
{
    // Leaves the data set's source list and tells the links, which then show no data set.
    SetDataSet(nullptr);
    // Detached so a link destroyed later does not reach this freed source.
    for (TDataLink* link : m_links)
        link->m_source = nullptr;
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet) {
        auto& sources = m_dataSet->m_sources;
        sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
    }
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->m_sources.push_back(this);
    // Followers show the other data set now.
    const std::vector<TDataLink*> links = m_links;
    for (TDataLink* link : links)
        link->ActiveChanged();
}

void TDataSource::addLink(TDataLink* link)
{
    m_links.push_back(link);
}

void TDataSource::removeLink(TDataLink* link)
{
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}
