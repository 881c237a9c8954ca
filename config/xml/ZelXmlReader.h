#pragma once

#include "config/xml/ZelXmlDoc.h"
#include "navdata/task/XmlAttributes.h"

#include <string>

// A position in a loaded document for the element-wise readers (waypoints, tasks, zones): the
// document and the current element, both borrowed. The kinds below also tell which element a
// file starts with, which is how profiles are recognised. A reader is the attribute reader of
// its current element, so a zone or task point reads its attributes straight from it.
class CZelXmlReader : public CZelBase, public CXmlAttributeReader {
public:
    explicit CZelXmlReader(std::wstring name = L"XmlReader") : CZelBase(std::move(name)) {}

    CZelXmlDoc* GetDoc() const { return m_doc; }
    XmlNode GetNode() const { return m_node; }
    void SetDoc(CZelXmlDoc* doc) { m_doc = doc; }
    void SetNode(XmlNode node) { m_node = node; }

    // An attribute of the current element; false without a document or element, or when the
    // element has no attribute of that name.
    bool GetAttribute(std::wstring_view name, std::wstring& value) const override {
        return m_doc && m_doc->GetAttribute(m_node, name, value);
    }

    // The first element tag of the file (see the kinds); false when none can be read.
    virtual bool ReadRootTag(const std::wstring& path, std::wstring& text) = 0;

private:
    CZelXmlDoc* m_doc = nullptr;
    XmlNode m_node;
};
