#include "skinui/dialog_builder.h"

#include <pugixml.hpp>

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "attributes.h"
#include "foundation/log.h"
#include "foundation/text.h"
#include "skinui/button.h"
#include "skinui/container.h"
#include "skinui/edit.h"
#include "skinui/label.h"
#include "skinui/paint_manager.h"
#include "skinui/progress.h"
#include "skinui/rich_edit.h"

namespace {

std::wstring Wide(const char* utf8) { return Utf8ToWide(utf8 ? utf8 : ""); }

CControlUI* CreateKnownControl(const std::wstring& kind) {
    static const std::map<std::wstring, std::function<CControlUI*()>> factories = {
        {L"Control", [] { return new CControlUI; }},
        {L"Container", [] { return new CContainerUI; }},
        {L"VerticalLayout", [] { return new CVerticalLayoutUI; }},
        {L"HorizontalLayout", [] { return new CHorizontalLayoutUI; }},
        {L"Label", [] { return new CLabelUI; }},
        {L"Text", [] { return new CTextUI; }},
        {L"Button", [] { return new CButtonUI; }},
        {L"Option", [] { return new COptionUI; }},
        {L"Edit", [] { return new CEditUI; }},
        {L"RichEdit", [] { return new CRichEditUI; }},
        {L"Progress", [] { return new CProgressUI; }},
    };
    auto found = factories.find(kind);
    return found == factories.end() ? nullptr : found->second();
}

class TreeBuilder {
public:
    TreeBuilder(IDialogBuilderCallback* callback, CPaintManagerUI* manager) : callback_(callback), manager_(manager) {}

    void ApplyWindow(const pugi::xml_node& window) {
        if (!manager_) return;
        for (const pugi::xml_attribute& attribute : window.attributes()) {
            std::string name = attribute.name();
            std::wstring value = Wide(attribute.value());
            if (name == "size") {
                SIZE size = ParseSize(value);
                manager_->SetInitSize(size.cx, size.cy);
            } else if (name == "caption") {
                manager_->SetCaptionRect(ParseRect(value));
            } else if (name == "mininfo") {
                SIZE size = ParseSize(value);
                manager_->SetMinInfo(size.cx, size.cy);
            }
        }
    }

    void AddFont(const pugi::xml_node& font) {
        if (!manager_) return;
        manager_->AddFont(font.attribute("id").as_int(), Wide(font.attribute("name").value()),
                          font.attribute("size").as_int(12), font.attribute("bold").as_bool(),
                          font.attribute("underline").as_bool());
    }

    void AddDefault(const pugi::xml_node& node) {
        if (!manager_) return;
        std::wstring kind = Wide(node.attribute("class").value());
        std::vector<std::pair<std::wstring, std::wstring>> attributes;
        for (const pugi::xml_attribute& attribute : node.attributes()) {
            if (std::string(attribute.name()) == "class") continue;
            attributes.emplace_back(Wide(attribute.name()), Wide(attribute.value()));
        }
        if (!kind.empty()) manager_->AddDefaultAttributes(kind, attributes);
    }

    CControlUI* Build(const pugi::xml_node& node) {
        std::wstring kind = Wide(node.name());
        CControlUI* control = CreateKnownControl(kind);
        if (!control && callback_) control = callback_->CreateControl(kind.c_str());
        if (!control) {
            WriteLog(3, L"skin: unknown control kind %s left out", kind.c_str());
            return nullptr;
        }
        if (manager_) {
            if (const auto* defaults = manager_->GetDefaultAttributes(kind)) {
                for (const auto& attribute : *defaults) control->SetAttribute(attribute.first, attribute.second);
            }
        }
        for (const pugi::xml_attribute& attribute : node.attributes()) {
            control->SetAttribute(Wide(attribute.name()), Wide(attribute.value()));
        }
        if (auto* container = dynamic_cast<CContainerUI*>(control)) {
            for (const pugi::xml_node& child : node.children()) {
                if (child.type() != pugi::node_element) continue;
                if (CControlUI* built = Build(child)) container->Add(built);
            }
        }
        return control;
    }

private:
    IDialogBuilderCallback* callback_;
    CPaintManagerUI* manager_;
};

}  // namespace

CControlUI* CDialogBuilder::Create(const std::wstring& skinFile, IDialogBuilderCallback* callback,
                                   CPaintManagerUI* manager) {
    std::string xml;
    if (!CPaintManagerUI::LoadZipFile(skinFile, xml)) {
        WriteLog(3, L"skin %s not built", skinFile.c_str());
        return nullptr;
    }
    CControlUI* root = CreateFromText(xml, callback, manager);
    if (!root) WriteLog(3, L"skin %s not built", skinFile.c_str());
    return root;
}

CControlUI* CDialogBuilder::CreateFromText(const std::string& xml, IDialogBuilderCallback* callback,
                                           CPaintManagerUI* manager) {
    pugi::xml_document document;
    pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        WriteLog(3, L"skin XML error: %s at offset %d", Wide(parsed.description()).c_str(),
                 static_cast<int>(parsed.offset));
        return nullptr;
    }
    pugi::xml_node window = document.child("Window");
    if (!window) {
        WriteLog(3, L"skin XML error: no Window element");
        return nullptr;
    }
    TreeBuilder builder(callback, manager);
    CControlUI* root = nullptr;
    for (const pugi::xml_node& node : window.children()) {
        if (node.type() != pugi::node_element) continue;
        std::string name = node.name();
        if (name == "Font") {
            builder.AddFont(node);
        } else if (name == "Default") {
            builder.AddDefault(node);
        } else if (!root) {
            root = builder.Build(node);
        }
    }
    // The window takes the skin's size once the fonts and controls are known.
    builder.ApplyWindow(window);
    if (!root) WriteLog(3, L"skin XML error: no controls");
    return root;
}
