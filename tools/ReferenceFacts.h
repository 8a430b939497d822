// The facts of the reference, derived from the module's type library: one line
// for each property, method and event (its signature, its kind and its
// dispatch id) and one table row for each enumeration constant. docs/reference.md
// holds these lines verbatim beside the meanings written by hand; the
// reference_facts tool prints them and checks a reference against them.
#pragma once

#include <string>
#include <vector>

#include "module/TypeLibrary.h"

namespace tessel::docs {

// The type as the reference names it.
inline std::string FactTypeName(AutoType type, const std::string& enumName = {}) {
    if (!enumName.empty()) return enumName;
    switch (type) {
    case AutoType::Void: return "none";
    case AutoType::String: return "string";
    case AutoType::I2: return "I2";
    case AutoType::I4: return "I4";
    case AutoType::Bool: return "boolean";
    case AutoType::OleColor: return "OLE_COLOR";
    case AutoType::OleHandle: return "OLE_HANDLE";
    case AutoType::Picture: return "IPictureDisp";
    case AutoType::R8: return "R8";
    case AutoType::Variant: return "VARIANT";
    }
    return "?";
}

inline std::string DispIdText(DISPID id) { return std::to_string(long(id)); }

struct Fact {
    std::string Member;  // the member's or constant's name
    std::string Line;    // the exact line the reference holds
};

// `Name(P1: type, P2: type) → result` for methods and events; `Name: type` for
// properties, then the kind and the dispatch id.
inline std::string MemberFactLine(const TypeLibMember& m, bool event) {
    std::string line = "`" + m.Name;
    if (m.IsProperty) {
        line += ": " + FactTypeName(m.Type, m.TypeName);
    } else {
        line += "(";
        for (std::size_t i = 0; i < m.Params.size(); ++i) {
            if (i > 0) line += ", ";
            line += m.Params[i].Name + ": " + FactTypeName(m.Params[i].Type, m.Params[i].TypeName);
        }
        line += ")";
        if (!event) line += " → " + FactTypeName(m.Type, m.TypeName);
    }
    line += "` · ";
    if (event) line += "event";
    else if (!m.IsProperty) line += "method";
    else if (m.ReadOnly) line += "property, read only";
    else line += "property, read and write";
    line += " · dispatch id " + DispIdText(m.Id);
    return line;
}

inline std::vector<Fact> MemberFacts() {
    std::vector<Fact> facts;
    const auto library = tessel::module::TesselTypeLibrary();
    for (const TypeLibInterface& i : library->DispInterfaces)
        for (const TypeLibMember& m : i.Members) facts.push_back({m.Name, MemberFactLine(m, false)});
    for (const TypeLibInterface& i : library->EventInterfaces)
        for (const TypeLibMember& m : i.Members) facts.push_back({m.Name, MemberFactLine(m, true)});
    return facts;
}

// "| `LabelAlignHorzLeft` | 0 | enumLabelAlignHorz |"
inline std::vector<Fact> ConstantFacts() {
    std::vector<Fact> facts;
    const auto library = tessel::module::TesselTypeLibrary();
    for (const TypeLibEnum& e : library->Enums)
        for (const TypeLibEnumConstant& c : e.Constants)
            facts.push_back({c.Name, "| `" + c.Name + "` | " + std::to_string(long(c.Value)) + " | " + e.Name + " |"});
    return facts;
}

// What is wrong with a reference's text: a member or constant without its
// line, or with a line that differs from the library's. Empty when it agrees.
inline std::vector<std::string> CheckReference(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    auto has = [&lines](const std::string& wanted) {
        for (const std::string& l : lines)
            if (l == wanted) return true;
        return false;
    };
    // A line that names the member the way its fact would, to tell a changed
    // signature from a missing member.
    auto namedAs = [&lines](const std::vector<std::string>& prefixes) -> std::string {
        for (const std::string& l : lines)
            for (const std::string& p : prefixes)
                if (l.rfind(p, 0) == 0) return l;
        return {};
    };
    std::vector<std::string> problems;
    for (const Fact& f : MemberFacts()) {
        if (has(f.Line)) continue;
        const std::string other = namedAs({"`" + f.Member + "(", "`" + f.Member + ":"});
        if (other.empty()) problems.push_back("missing " + f.Member + ": needs the line " + f.Line);
        else problems.push_back("differs " + f.Member + ": has " + other + " where the library says " + f.Line);
    }
    for (const Fact& f : ConstantFacts()) {
        if (has(f.Line)) continue;
        const std::string other = namedAs({"| `" + f.Member + "` |"});
        if (other.empty()) problems.push_back("missing " + f.Member + ": needs the row " + f.Line);
        else problems.push_back("differs " + f.Member + ": has " + other + " where the library says " + f.Line);
    }
    return problems;
}

}  // namespace tessel::docs
