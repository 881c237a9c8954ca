#pragma once

#include "config/xml/ZelXmlDoc.h"

#include <string>

// A position in a loaded document for the element-wise readers (waypoints, tasks, zones): the
// document and the current element, both borrowed. The kinds below also tell which element a
// file starts with, which is how profiles are recognised.
class CZelXmlReader : public CZelBase {
public:
    explicit CZelXmlReader(std::wstring name = L"XmlReader") : CZelBase(std::move(name)) {}

    CZelXmlDoc* GetDoc() const { return m_doc; }
    XmlNode GetNode() const { return m_node; }
    void SetDoc(CZelXmlDoc* doc) { m_doc = doc; }
    void SetNode(XmlNode node) { m_node = node; }

    // The first element tag of the file (see the kinds); false when none can be read.
    virtual bool ReadRootTag(const std::wstring& path, std::wstring& text) = 0;

private:
    CZelXmlDoc* m_doc = nullptr;
    XmlNode m_node;
};
