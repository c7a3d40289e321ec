#pragma once

namespace QN {
struct CFieldTypeHandler;
}

namespace GGL {

// Technology members: the name in XML, the 32-bit id in binary streams,
// through the type databases' technology id manager; unknown names read 0.
const QN::CFieldTypeHandler& GetTechnologyIdFieldHandler();
// Technology-category members through the published technology-category id
// manager; unknown names read 0. The registering form enters unknown names.
const QN::CFieldTypeHandler& GetTechnologyCategoryIdFieldHandler();
const QN::CFieldTypeHandler& GetRegisteringTechnologyCategoryIdFieldHandler();

}  // namespace GGL
