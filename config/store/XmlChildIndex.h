#pragma once

#include <pugixml.hpp>

#include <string_view>
#include <unordered_map>

// The first child element of each name under one parent element, so that finding a key costs
// the same in a section of ten keys as in one of a million (a damaged or hostile profile
// holds what it likes). Built on the first look-up under a parent; the owner reports the
// children it appends and removes, so that the index never names a removed node.
class CXmlChildIndex {
public:
    // Forgets the parent (its document is gone, or it was removed).
    void Clear();
    // Whether parent is the element indexed now.
    bool Covers(pugi::xml_node parent) const { return m_built && parent == m_parent; }
    // The first child element of parent with that name (UTF-8), or a null node.
    pugi::xml_node Find(pugi::xml_node parent, std::string_view name);
    // After child was added to parent behind every child element of its name.
    void Added(pugi::xml_node parent, pugi::xml_node child);
    // Before child is removed from parent.
    void Removing(pugi::xml_node parent, pugi::xml_node child);

private:
    void Build(pugi::xml_node parent);

    pugi::xml_node m_parent;
    bool m_built = false;
    // Whether a name was seen twice: only then can a removal uncover another element of its
    // name, which has to be looked for.
    bool m_duplicates = false;
    // The names are views of the nodes' own names, which live as long as the nodes do.
    std::unordered_map<std::string_view, pugi::xml_node> m_first;
};
