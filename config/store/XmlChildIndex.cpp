#include "config/store/XmlChildIndex.h"

void CXmlChildIndex::Clear() {
    m_parent = pugi::xml_node();
    m_built = false;
    m_duplicates = false;
    m_first.clear();
}

void CXmlChildIndex::Build(pugi::xml_node parent) {
    Clear();
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element &&
            !m_first.emplace(std::string_view(child.name()), child).second) {
            m_duplicates = true; // the first one stays
        }
    }
    m_parent = parent;
    m_built = true;
}

pugi::xml_node CXmlChildIndex::Find(pugi::xml_node parent, std::string_view name) {
    if (!parent) {
        return {};
    }
    if (!Covers(parent)) {
        Build(parent);
    }
    const auto it = m_first.find(name);
    return it != m_first.end() ? it->second : pugi::xml_node();
}

void CXmlChildIndex::Added(pugi::xml_node parent, pugi::xml_node child) {
    if (Covers(parent) && child.type() == pugi::node_element &&
        !m_first.emplace(std::string_view(child.name()), child).second) {
        m_duplicates = true;
    }
}

void CXmlChildIndex::Removing(pugi::xml_node parent, pugi::xml_node child) {
    if (!Covers(parent) || child.type() != pugi::node_element) {
        return;
    }
    const auto it = m_first.find(std::string_view(child.name()));
    if (it == m_first.end() || it->second != child) {
        return;
    }
    // The view points into the node about to go: the entry is made again from the next one.
    m_first.erase(it);
    if (!m_duplicates) {
        return;
    }
    const pugi::xml_node next = child.next_sibling(child.name());
    if (next) {
        m_first.emplace(std::string_view(next.name()), next);
    }
}
