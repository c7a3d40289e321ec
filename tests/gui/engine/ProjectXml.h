#pragma once

#include <initializer_list>
#include <string>

namespace GuiTest {

// Texts of screen projects in the XML object format, built in code.
inline std::string Rect(float x, float y, float w, float h) {
    return "<Rectangle><X>" + std::to_string(x) + "</X><Y>" + std::to_string(y) + "</Y><W>" + std::to_string(w) +
           "</W><H>" + std::to_string(h) + "</H></Rectangle>";
}

// One "WidgetList" entry: a widget of the class with a name, a rectangle,
// further members and children (for containers).
inline std::string Widget(const std::string& className, const std::string& name, const std::string& rectangle,
                          std::initializer_list<std::string> children = {}, const std::string& members = "") {
    std::string text = "<WidgetList classname=\"" + className + "\"><Name>" + name + "</Name>" + rectangle + members;
    if (className.find("Container") != std::string::npos) {
        text += "<SubWidgets>";
        for (const std::string& child : children)
            text += child;
        text += "</SubWidgets>";
    }
    return text + "</WidgetList>";
}

// A project named "Project" with its roots, and "CurrentRootWidget" when given.
inline std::string Project(std::initializer_list<std::string> roots, const std::string& currentRoot = "") {
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n<Name>Project</Name>" +
                       Rect(0, 0, 1024, 768) + "<SubWidgets>";
    for (const std::string& root : roots)
        text += root;
    text += "</SubWidgets>";
    if (!currentRoot.empty())
        text += "<CurrentRootWidget>" + currentRoot + "</CurrentRootWidget>";
    return text + "\n</root>\n";
}

}  // namespace GuiTest
