/*
 * Searches a tag's text regardless of case, testing the pointer before it is dereferenced.
 */
#include "HlvnXmlTag.h"

bool HlvnXmlTag::contains(const QString &text) const
{
    if (!m_data || text.isEmpty())
        return false;
    return m_data->contains(text, Qt::CaseInsensitive);
}
