/*
 * Runs a compiled effect program: it hands out handles to parameters, techniques, passes and
 * annotations, and applies the state assignments of a pass. Build lays out m_slots, and a handle
 * is the address of a slot, so m_slots must not grow after Build, nor may the program its slots
 * point into change. Drawing goes through Begin, BeginPass, CommitChanges when values change,
 * EndPass and End; m_begun and m_pass enforce that order. Parameter values carry version numbers,
 * which let CommitChanges reapply just the assignments whose value has changed.
 */
#include "platform/devices/d3dx9/EffectObject.h"

#include "platform/devices/d3dx9/EffectCompiler.h"
#include "platform/devices/d3dx9/EffectLexer.h"
#include "platform/devices/d3dx9/EffectPool.h"

#include <cstring>
#include <strings.h>

namespace D3DX9 {

using namespace D3D9;

namespace {

constexpr uint32_t kOpDisable = 1;
// Upper bound for a stage operation in Validate. It also keeps the shift that picks the capability
// bit at 25 or less.
constexpr uint32_t kLastOp = 26;
constexpr uint32_t kArgTemp = 5;
constexpr uint32_t kArgConstant = 6;
constexpr DWORD kMiscCapsArgTemp = 0x400;
constexpr DWORD kMiscCapsPerStageConstant = 0x8000;

// Reports an unnamed object as null, not as an empty string. The pointer belongs to the given
// string, so it must not be called with a temporary.
const char* NameOrNull(const std::string& name) { return name.empty() ? nullptr : name.c_str(); }

D3DXPARAMETER_TYPE TypeOf(ValueType type) {
    switch (type) {
    case ValueType::Bool: return D3DXPT_BOOL;
    case ValueType::Int: return D3DXPT_INT;
    case ValueType::Float: return D3DXPT_FLOAT;
    case ValueType::String: return D3DXPT_STRING;
    case ValueType::Texture: return D3DXPT_TEXTURE;
    }
    return D3DXPT_VOID;
}

// White directional light shining along +z; the constructor fills m_lights with it.
D3DLIGHT9 DefaultLight() {
    D3DLIGHT9 light;
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    light.Direction = {0.0f, 0.0f, 1.0f};
    return light;
}

}  // namespace

// Takes a device reference, which the destructor gives back. Slots are not built here, because
// Build can fail and must report why.
CEffect::CEffect(IDirect3DDevice9* device, EffectProgram program) : m_device(device), m_program(std::move(program)) {
    m_device->AddRef();
    m_lights.fill(DefaultLight());
}

CEffect::~CEffect() {
    // Holds null where the device refused a shader.
    for (IDirect3DVertexShader9* shader : m_vertexShaders)
        if (shader)
            shader->Release();
    if (m_manager)
        m_manager->Release();
    if (m_pool)
        m_pool->Release();
    m_device->Release();
}

// Returns null with error set if Build fails. Deleting the half-built object runs the destructor,
// which releases the shaders created so far and the device reference.
CEffect* CEffect::Create(IDirect3DDevice9* device, EffectProgram program, CEffectPool* pool, std::string& error) {
    auto* effect = new CEffect(device, std::move(program));
    if (!effect->Build(pool, error)) {
        delete effect;
        return nullptr;
    }
    return effect;
}

// Appends one slot per annotation and returns the index of the first. They are contiguous, so
// GetAnnotation can add its index to firstAnnotation. For an empty list the returned index belongs
// to whatever slot comes next, so readers must check the list size first.
uint32_t CEffect::AddAnnotationSlots(const std::vector<EffectParameter>& annotations) {
    const uint32_t first = uint32_t(m_slots.size());
    for (const EffectParameter& annotation : annotations) {
        // Held by pointer, so the address stored in the slot stays good when m_annotationValues
        // grows.
        m_annotationValues.push_back(std::make_unique<ParameterValue>(annotation));
        Slot slot;
        slot.kind = SlotKind::Annotation;
        slot.declaration = &annotation;
        slot.value = m_annotationValues.back().get();
        m_slots.push_back(slot);
    }
    return first;
}

// A shader the device refuses leaves its techniques invalid, not the effect.
void CEffect::CreateVertexShaders() {
    for (const std::vector<uint32_t>& tokens : m_program.vertexShaders) {
        IDirect3DVertexShader9* shader = nullptr;
        // A refused shader still gets an entry, which keeps this list in step with
        // m_program.vertexShaders; assignments refer to shaders by position.
        if (FAILED(m_device->CreateVertexShader(tokens.data(), &shader)))
            shader = nullptr;
        m_vertexShaders.push_back(shader);
    }
}

// Creates the values first and the slots after them, since slots store pointers to the values.
// Slots are then appended parameter by parameter and technique by technique. False with error set
// if a shared parameter does not match the pool.
bool CEffect::Build(CEffectPool* pool, std::string& error) {
    CreateVertexShaders();
    for (const EffectParameter& parameter : m_program.parameters) {
        // A shared parameter uses the value held by the pool, so effects with the same pool see
        // each other's changes. Without a pool it gets a value of its own. m_values keeps the
        // order of m_program.parameters, because assignments index both.
        std::shared_ptr<ParameterValue> value =
            parameter.shared && pool ? pool->Share(parameter) : std::make_shared<ParameterValue>(parameter);
        if (!value) {
            error = std::string(CEffectLexer::kMainName) + ": shared parameter '" + parameter.name +
                    "' differs from the one in the pool";
            return false;
        }
        m_values.push_back(std::move(value));
    }
    // Taken after the shared parameters have matched, so a Build that fails on them leaves no pool
    // reference to release.
    if (pool) {
        m_pool = pool;
        m_pool->AddRef();
    }
    // A parameter's slot is followed by its annotations and then its array elements. If the first
    // parameter has 2 annotations and 3 elements, it takes slot 0, annotations take 1 and 2,
    // elements 3 to 5, and the next parameter starts at 6.
    for (uint32_t i = 0; i < m_program.parameters.size(); ++i) {
        const EffectParameter& parameter = m_program.parameters[i];
        const uint32_t index = uint32_t(m_slots.size());
        Slot slot;
        slot.declaration = &parameter;
        slot.value = m_values[i].get();
        slot.parameter = i;
        m_slots.push_back(slot);
        m_parameterSlots.push_back(index);
        // The call can reallocate m_slots. Since C++17 the right side of an assignment is
        // evaluated first, so m_slots[index] is looked up afterwards; a reference to the slot held
        // across the call would dangle.
        m_slots[index].firstAnnotation = AddAnnotationSlots(parameter.annotations);
        if (parameter.shape.elements == 0)
            continue;
        m_slots[index].firstElement = uint32_t(m_slots.size());
        // The local copy still has the parameter's declaration, value and index, so element slots
        // share the value of the whole array.
        slot.kind = SlotKind::Element;
        for (uint32_t element = 0; element < parameter.shape.elements; ++element) {
            slot.element = element;
            m_slots.push_back(slot);
        }
    }
    m_passSlots.resize(m_program.techniques.size());
    m_sentVersions.resize(m_program.techniques.size());
    for (uint32_t t = 0; t < m_program.techniques.size(); ++t) {
        const EffectTechnique& technique = m_program.techniques[t];
        const uint32_t index = uint32_t(m_slots.size());
        Slot slot;
        slot.kind = SlotKind::Technique;
        slot.technique = t;
        m_slots.push_back(slot);
        m_techniqueSlots.push_back(index);
        m_slots[index].firstAnnotation = AddAnnotationSlots(technique.annotations);
        for (uint32_t p = 0; p < technique.passes.size(); ++p) {
            const uint32_t passIndex = uint32_t(m_slots.size());
            slot.kind = SlotKind::Pass;
            slot.pass = p;
            m_slots.push_back(slot);
            m_passSlots[t].push_back(passIndex);
            m_slots[passIndex].firstAnnotation = AddAnnotationSlots(technique.passes[p].annotations);
            // One version per assignment. BeginPass overwrites these zeros before CommitChanges
            // compares them.
            m_sentVersions[t].emplace_back(technique.passes[p].assignments.size(), 0);
        }
    }
    // The first technique is current from the start. With none, m_technique is kNone and Begin
    // fails.
    m_technique = m_program.techniques.empty() ? kNone : 0;
    return true;
}

HRESULT CEffect::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_INVALIDARG;
    if (iid == IID_IUnknown || iid == IID_ID3DXBaseEffect || iid == IID_ID3DXEffect) {
        AddRef();
        *out = static_cast<ID3DXEffect*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CEffect::AddRef() { return ++m_references; }

ULONG CEffect::Release() {
    if (m_references == 0)
        return 0;
    // Copied to a local because the member is gone after "delete this".
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

// The slot index must be in range. The handle stays good as long as the effect lives, since
// m_slots does not grow after Build.
D3DXHANDLE CEffect::HandleOf(uint32_t slot) const {
    return reinterpret_cast<D3DXHANDLE>(&m_slots[slot]);
}

// Checks a handle by arithmetic on its address, without reading through it. An address before the
// array, between two slots or past the end gives null; so does a name string passed in place of a
// handle.
const CEffect::Slot* CEffect::SlotOf(D3DXHANDLE handle) const {
    if (!handle || m_slots.empty())
        return nullptr;
    const auto address = reinterpret_cast<uintptr_t>(handle);
    const auto first = reinterpret_cast<uintptr_t>(m_slots.data());
    if (address < first)
        return nullptr;
    const uintptr_t offset = address - first;
    if (offset % sizeof(Slot) != 0 || offset / sizeof(Slot) >= m_slots.size())
        return nullptr;
    return &m_slots[offset / sizeof(Slot)];
}

// Also demands the kind, so a pass handle, for example, cannot pass for a technique.
const CEffect::Slot* CEffect::SlotOf(D3DXHANDLE handle, SlotKind kind) const {
    const Slot* slot = SlotOf(handle);
    return slot && slot->kind == kind ? slot : nullptr;
}

// Null for array elements and for annotations, which have no annotations of their own.
const std::vector<EffectParameter>* CEffect::AnnotationsOf(const Slot& slot) const {
    switch (slot.kind) {
    case SlotKind::Parameter: return &slot.declaration->annotations;
    case SlotKind::Technique: return &m_program.techniques[slot.technique].annotations;
    case SlotKind::Pass: return &m_program.techniques[slot.technique].passes[slot.pass].annotations;
    default: return nullptr;
    }
}

// The index is optional and is written only on success.
const EffectTechnique* CEffect::TechniqueOf(D3DXHANDLE handle, uint32_t* index) const {
    const Slot* slot = SlotOf(handle, SlotKind::Technique);
    if (!slot)
        return nullptr;
    if (index)
        *index = slot->technique;
    return &m_program.techniques[slot->technique];
}

HRESULT CEffect::GetDesc(D3DXEFFECT_DESC* desc) {
    if (!desc)
        return D3DERR_INVALIDCALL;
    desc->Creator = "effect compiler";
    desc->Parameters = UINT(m_program.parameters.size());
    desc->Techniques = UINT(m_program.techniques.size());
    desc->Functions = 0;
    return S_OK;
}

// Works for parameters, elements and annotations; technique and pass slots have no declaration and
// are refused. The strings point into m_program, so they live as long as the effect.
HRESULT CEffect::GetParameterDesc(D3DXHANDLE parameter, D3DXPARAMETER_DESC* desc) {
    const Slot* slot = SlotOf(parameter);
    if (!desc || !slot || !slot->declaration)
        return D3DERR_INVALIDCALL;
    const EffectParameter& declaration = *slot->declaration;
    const ValueShape& shape = declaration.shape;
    *desc = D3DXPARAMETER_DESC();
    desc->Name = declaration.name.c_str();
    desc->Semantic = NameOrNull(declaration.semantic);
    desc->Type = TypeOf(shape.type);
    if (!shape.IsNumeric()) {
        desc->Class = D3DXPC_OBJECT;
        // Objects report the size of a pointer and leave Rows and Columns at their defaults.
        desc->Bytes = sizeof(void*);
    } else {
        // Rows decide first: 4 by 4 is a matrix, 1 by 3 a vector, 1 by 1 a scalar.
        desc->Class = shape.rows > 1 ? D3DXPC_MATRIX_ROWS : shape.columns > 1 ? D3DXPC_VECTOR : D3DXPC_SCALAR;
        desc->Rows = shape.rows;
        desc->Columns = shape.columns;
        // For an element this is the size of that element alone: four components give 16 bytes,
        // however long the array is.
        desc->Bytes = 4 * (slot->kind == SlotKind::Element ? shape.ElementComponents() : shape.Components());
    }
    // An element keeps the default Elements, Annotations and Flags, since these describe the whole
    // parameter.
    if (slot->kind == SlotKind::Element)
        return S_OK;
    desc->Elements = shape.elements;
    desc->Annotations = UINT(declaration.annotations.size());
    if (slot->kind == SlotKind::Annotation)
        desc->Flags = D3DXPARAMETER_ANNOTATION;
    else if (declaration.shared && m_pool)
        desc->Flags = D3DXPARAMETER_SHARED;
    return S_OK;
}

HRESULT CEffect::GetTechniqueDesc(D3DXHANDLE technique, D3DXTECHNIQUE_DESC* desc) {
    const EffectTechnique* found = TechniqueOf(technique);
    if (!desc || !found)
        return D3DERR_INVALIDCALL;
    desc->Name = NameOrNull(found->name);
    desc->Passes = UINT(found->passes.size());
    desc->Annotations = UINT(found->annotations.size());
    return S_OK;
}

HRESULT CEffect::GetPassDesc(D3DXHANDLE pass, D3DXPASS_DESC* desc) {
    const Slot* slot = SlotOf(pass, SlotKind::Pass);
    if (!desc || !slot)
        return D3DERR_INVALIDCALL;
    const EffectPass& found = m_program.techniques[slot->technique].passes[slot->pass];
    *desc = D3DXPASS_DESC();
    desc->Name = NameOrNull(found.name);
    desc->Annotations = UINT(found.annotations.size());
    // If a pass sets the vertex shader more than once, the last one counts. The literal is
    // one-based: 1 means vertexShaders[0], and 0 means no shader and gives null.
    for (const Assignment& assignment : found.assignments) {
        if (assignment.state->target == StateTarget::VertexShader)
            desc->pVertexShaderFunction =
                assignment.literal ? m_program.vertexShaders[assignment.literal - 1].data() : nullptr;
    }
    return S_OK;
}

HRESULT CEffect::GetFunctionDesc(D3DXHANDLE, D3DXFUNCTION_DESC*) { return E_FAIL; }

// Parameters have no members, so a parent handle gives null. The index goes through
// m_parameterSlots because annotation and element slots lie between parameters.
D3DXHANDLE CEffect::GetParameter(D3DXHANDLE parent, UINT index) {
    if (parent || index >= m_parameterSlots.size())
        return nullptr;
    return HandleOf(m_parameterSlots[index]);
}

D3DXHANDLE CEffect::GetParameterByName(D3DXHANDLE parent, const char* name) {
    if (parent || !name)
        return nullptr;
    // The comparison is case-sensitive, unlike the one for semantics.
    for (uint32_t i = 0; i < m_program.parameters.size(); ++i) {
        if (m_program.parameters[i].name == name)
            return HandleOf(m_parameterSlots[i]);
    }
    return nullptr;
}

D3DXHANDLE CEffect::GetParameterBySemantic(D3DXHANDLE parent, const char* semantic) {
    if (parent || !semantic)
        return nullptr;
    for (uint32_t i = 0; i < m_program.parameters.size(); ++i) {
        const std::string& own = m_program.parameters[i].semantic;
        // Case does not matter, and the first match in declaration order wins. Parameters without
        // a semantic are skipped, so searching for an empty string does not find them.
        if (!own.empty() && strcasecmp(own.c_str(), semantic) == 0)
            return HandleOf(m_parameterSlots[i]);
    }
    return nullptr;
}

// Takes whole parameters only, so an element has no elements. firstElement is kNone when the
// parameter is not an array.
D3DXHANDLE CEffect::GetParameterElement(D3DXHANDLE parameter, UINT element) {
    const Slot* slot = SlotOf(parameter, SlotKind::Parameter);
    if (!slot || slot->firstElement == kNone || element >= slot->declaration->shape.elements)
        return nullptr;
    return HandleOf(slot->firstElement + element);
}

D3DXHANDLE CEffect::GetTechnique(UINT index) {
    return index < m_techniqueSlots.size() ? HandleOf(m_techniqueSlots[index]) : nullptr;
}

D3DXHANDLE CEffect::GetTechniqueByName(const char* name) {
    if (!name)
        return nullptr;
    for (uint32_t t = 0; t < m_program.techniques.size(); ++t) {
        if (m_program.techniques[t].name == name)
            return HandleOf(m_techniqueSlots[t]);
    }
    return nullptr;
}

D3DXHANDLE CEffect::GetPass(D3DXHANDLE technique, UINT index) {
    uint32_t t = 0;
    if (!TechniqueOf(technique, &t) || index >= m_passSlots[t].size())
        return nullptr;
    return HandleOf(m_passSlots[t][index]);
}

D3DXHANDLE CEffect::GetPassByName(D3DXHANDLE technique, const char* name) {
    uint32_t t = 0;
    const EffectTechnique* found = TechniqueOf(technique, &t);
    if (!found || !name)
        return nullptr;
    for (uint32_t p = 0; p < found->passes.size(); ++p) {
        if (found->passes[p].name == name)
            return HandleOf(m_passSlots[t][p]);
    }
    return nullptr;
}

D3DXHANDLE CEffect::GetFunction(UINT) { return nullptr; }
D3DXHANDLE CEffect::GetFunctionByName(const char*) { return nullptr; }

D3DXHANDLE CEffect::GetAnnotation(D3DXHANDLE object, UINT index) {
    const Slot* slot = SlotOf(object);
    const std::vector<EffectParameter>* annotations = slot ? AnnotationsOf(*slot) : nullptr;
    // Must come before the addition below: an index past the list would land on a slot of another
    // object.
    if (!annotations || index >= annotations->size())
        return nullptr;
    return HandleOf(slot->firstAnnotation + index);
}

D3DXHANDLE CEffect::GetAnnotationByName(D3DXHANDLE object, const char* name) {
    const Slot* slot = SlotOf(object);
    const std::vector<EffectParameter>* annotations = slot ? AnnotationsOf(*slot) : nullptr;
    if (!annotations || !name)
        return nullptr;
    for (uint32_t i = 0; i < annotations->size(); ++i) {
        if ((*annotations)[i].name == name)
            return HandleOf(slot->firstAnnotation + i);
    }
    return nullptr;
}

// Succeeds with null when the effect has no pool; otherwise the caller gets a reference it must
// release.
HRESULT CEffect::GetPool(ID3DXEffectPool** pool) {
    if (!pool)
        return D3DERR_INVALIDCALL;
    *pool = m_pool;
    if (m_pool)
        m_pool->AddRef();
    return S_OK;
}

HRESULT CEffect::SetTechnique(D3DXHANDLE technique) {
    uint32_t index = 0;
    // Refused between Begin and End, because BeginPass, CommitChanges and End look up their data
    // through m_technique.
    if (m_begun || !TechniqueOf(technique, &index))
        return D3DERR_INVALIDCALL;
    m_technique = index;
    return S_OK;
}

D3DXHANDLE CEffect::GetCurrentTechnique() {
    return m_technique == kNone ? nullptr : HandleOf(m_techniqueSlots[m_technique]);
}

// Checks the assignments of a technique against the device's capabilities without setting a state.
// A device that is not ready gives D3DERR_DEVICELOST, which FindNextValidTechnique tells apart
// from the E_FAIL of an unsupported technique.
HRESULT CEffect::Validate(const EffectTechnique& technique) const {
    if (m_device->TestCooperativeLevel() != D3D_OK)
        return D3DERR_DEVICELOST;
    D3DCAPS9 caps;
    if (FAILED(m_device->GetDeviceCaps(&caps)))
        return E_FAIL;
    for (const EffectPass& pass : technique.passes) {
        for (const Assignment& assignment : pass.assignments) {
            const StateInfo& state = *assignment.state;
            if (state.target == StateTarget::Texture && assignment.index >= caps.MaxSimultaneousTextures)
                return E_FAIL;
            IDirect3DVertexShader9* shader = nullptr;
            if (state.target == StateTarget::VertexShader && !VertexShaderOf(assignment.literal, shader))
                return E_FAIL;
            // The constants may end exactly at the limit: with 96 registers, 4 of them starting at
            // 92 fit, but starting at 94 they would need 98.
            if (state.target == StateTarget::VertexShaderConstant &&
                assignment.index + ConstantRegisters(state, m_values[size_t(assignment.parameter)]->shape) >
                    caps.MaxVertexShaderConst)
                return E_FAIL;
            if (state.target != StateTarget::Stage)
                continue;
            if (assignment.index >= caps.MaxTextureBlendStages)
                return E_FAIL;
            const uint32_t value = DwordOf(assignment);
            // Operation n is supported if bit n - 1 of TextureOpCaps is set, so 4 tests bit 3.
            // Zero is refused before the shift, where it would give a negative count. Disabling a
            // stage needs no capability.
            if (IsStageOperation(state) && value != kOpDisable &&
                (value == 0 || value > kLastOp || !(caps.TextureOpCaps & (1u << (value - 1)))))
                return E_FAIL;
            if (IsStageArgument(state)) {
                // The mask strips modifier bits, leaving the source. Sources 0 to 4 pass, 5 and 6
                // each need their capability bit, and higher ones fail.
                const uint32_t argument = value & D3DTA_SELECTMASK;
                if (argument > kArgConstant || (argument == kArgTemp && !(caps.PrimitiveMiscCaps & kMiscCapsArgTemp)) ||
                    (argument == kArgConstant && !(caps.PrimitiveMiscCaps & kMiscCapsPerStageConstant)))
                    return E_FAIL;
            }
        }
    }
    return S_OK;
}

HRESULT CEffect::ValidateTechnique(D3DXHANDLE technique) {
    const EffectTechnique* found = TechniqueOf(technique);
    return found ? Validate(*found) : D3DERR_INVALIDCALL;
}

// Searches from the technique after the given one, or from the first when the handle is null.
// Finding none is still S_OK, with next left null, so callers must test next.
HRESULT CEffect::FindNextValidTechnique(D3DXHANDLE technique, D3DXHANDLE* next) {
    if (!next)
        return D3DERR_INVALIDCALL;
    *next = nullptr;
    uint32_t start = 0;
    if (technique) {
        if (!TechniqueOf(technique, &start))
            return D3DERR_INVALIDCALL;
        ++start;
    }
    for (uint32_t t = start; t < m_program.techniques.size(); ++t) {
        const HRESULT result = Validate(m_program.techniques[t]);
        // A lost device says nothing about the technique, so the search stops instead of skipping
        // on.
        if (result == D3DERR_DEVICELOST)
            return result;
        if (SUCCEEDED(result)) {
            *next = HandleOf(m_techniqueSlots[t]);
            return S_OK;
        }
    }
    return S_OK;
}

// An element answers for its whole array, because its slot has the array's parameter index. A null
// technique means the current one.
BOOL CEffect::IsParameterUsed(D3DXHANDLE parameter, D3DXHANDLE technique) {
    const Slot* slot = SlotOf(parameter);
    if (!slot || (slot->kind != SlotKind::Parameter && slot->kind != SlotKind::Element))
        return 0;
    const EffectTechnique* found =
        technique ? TechniqueOf(technique) : m_technique == kNone ? nullptr : &m_program.techniques[m_technique];
    if (!found)
        return 0;
    for (const EffectPass& pass : found->passes) {
        for (const Assignment& assignment : pass.assignments) {
            // A negative index marks an assignment without a parameter; it is tested before the
            // conversion to unsigned.
            if (assignment.parameter >= 0 && uint32_t(assignment.parameter) == slot->parameter)
                return 1;
        }
    }
    return 0;
}

// Fails if already begun or if there is no technique. It applies nothing from the passes; that
// starts with BeginPass.
HRESULT CEffect::Begin(UINT* passes, DWORD flags) {
    if (m_begun || m_technique == kNone)
        return D3DERR_INVALIDCALL;
    const EffectTechnique& technique = m_program.techniques[m_technique];
    if (passes)
        *passes = UINT(technique.passes.size());
    // Emptied even when saving is turned off, so entries from an earlier Begin do not linger until
    // End.
    m_saved.clear();
    if (!(flags & D3DXFX_DONOTSAVESTATE))
        SaveStates(technique, flags);
    m_begun = true;
    m_pass = kNone;
    return S_OK;
}

// Applies the assignments in their order in the pass and notes the version of each parameter used.
// If one fails, the rest are not applied and the pass stays open, so EndPass or End must come
// before another BeginPass.
HRESULT CEffect::BeginPass(UINT pass) {
    if (!m_begun || m_pass != kNone || pass >= m_program.techniques[m_technique].passes.size())
        return D3DERR_INVALIDCALL;
    m_pass = pass;
    const std::vector<Assignment>& assignments = m_program.techniques[m_technique].passes[pass].assignments;
    std::vector<uint64_t>& sent = m_sentVersions[m_technique][pass];
    for (size_t i = 0; i < assignments.size(); ++i) {
        const Assignment& assignment = assignments[i];
        if (assignment.parameter >= 0)
            sent[i] = m_values[size_t(assignment.parameter)]->version;
        const HRESULT result = Apply(assignment);
        if (FAILED(result))
            return result;
    }
    return S_OK;
}

// Valid only inside a pass. Reapplies an assignment if its parameter's version differs from the
// one last noted: noted at 7 and now at 8, it is applied again; still at 7, it is skipped. Shared
// values carry their version with them, so a change made through another effect is noticed too.
HRESULT CEffect::CommitChanges() {
    if (m_pass == kNone)
        return D3DERR_INVALIDCALL;
    const std::vector<Assignment>& assignments = m_program.techniques[m_technique].passes[m_pass].assignments;
    std::vector<uint64_t>& sent = m_sentVersions[m_technique][m_pass];
    for (size_t i = 0; i < assignments.size(); ++i) {
        const Assignment& assignment = assignments[i];
        // An assignment without a parameter has a fixed value, so what BeginPass applied still
        // stands.
        if (assignment.parameter < 0)
            continue;
        const uint64_t version = m_values[size_t(assignment.parameter)]->version;
        if (sent[i] == version)
            continue;
        sent[i] = version;
        const HRESULT result = Apply(assignment);
        if (FAILED(result))
            return result;
    }
    return S_OK;
}

// Touches no device state; what the pass set stays until End.
HRESULT CEffect::EndPass() {
    if (m_pass == kNone)
        return D3DERR_INVALIDCALL;
    m_pass = kNone;
    return S_OK;
}

// Also closes a pass that is still open. m_technique must still be the one given to Begin, which
// SetTechnique ensures by refusing changes in between.
HRESULT CEffect::End() {
    if (!m_begun)
        return D3DERR_INVALIDCALL;
    m_pass = kNone;
    m_begun = false;
    RestoreStates();
    UnbindVertexShader(m_program.techniques[m_technique]);
    return S_OK;
}

HRESULT CEffect::GetDevice(IDirect3DDevice9** device) {
    if (!device)
        return D3DERR_INVALIDCALL;
    // This reference is the caller's to release.
    m_device->AddRef();
    *device = m_device;
    return S_OK;
}

// Both succeed without doing anything; the shaders from CreateVertexShaders are kept.
HRESULT CEffect::OnLostDevice() { return S_OK; }
HRESULT CEffect::OnResetDevice() { return S_OK; }

HRESULT CEffect::SetStateManager(ID3DXEffectStateManager* manager) {
    // The new manager is referenced before the old one is released, so setting the same manager
    // again cannot destroy it in between. Null removes the manager.
    if (manager)
        manager->AddRef();
    if (m_manager)
        m_manager->Release();
    m_manager = manager;
    return S_OK;
}

HRESULT CEffect::GetStateManager(ID3DXEffectStateManager** manager) {
    if (!manager)
        return D3DERR_INVALIDCALL;
    *manager = m_manager;
    if (m_manager)
        m_manager->AddRef();
    return S_OK;
}

// Parameter blocks and cloning are not supported; callers get a failure code or a null handle.
HRESULT CEffect::BeginParameterBlock() { return E_FAIL; }
D3DXHANDLE CEffect::EndParameterBlock() { return nullptr; }
HRESULT CEffect::ApplyParameterBlock(D3DXHANDLE) { return E_FAIL; }
HRESULT CEffect::CloneEffect(IDirect3DDevice9*, ID3DXEffect**) { return E_FAIL; }

}  // namespace D3DX9
