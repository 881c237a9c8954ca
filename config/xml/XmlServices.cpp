#include "config/xml/XmlServices.h"

#include "core/codec/Unicode.h"

#include <cstdio>
#include <string>

namespace {

XmlServices& Services() {
    static XmlServices services;
    return services;
}

} // namespace

void SetXmlServices(XmlServices services) {
    Services() = std::move(services);
}

const XmlServices& GetXmlServices() {
    return Services();
}

void ShowXmlError(std::wstring_view text) {
    if (Services().showError) {
        Services().showError(text);
        return;
    }
    std::string utf8;
    codec::AppendUtf8(utf8, text);
    std::fprintf(stderr, "%s\n", utf8.c_str());
}
