#pragma once

#include <cstdint>
#include <memory>

struct RpAtomic;
struct RpClump;
struct RtAnimAnimation;
struct RwTexture;

namespace ED {

class CGlobalsBase;
class CModel;

// Loads model `name` from "Data\Graphics\Models\<name>.dff" and makes its
// record from the file and its "Models.xml" entry, both read through
// `globals` (the model ids, the models configuration, the display
// configuration and the engine with its effects and texture handles). Null,
// with nothing kept, for a name without a model id, an id without an entry,
// a name that is no single file name, globals without the engine, or a file
// that cannot be read (the engine logs the file). A model whose entry has "HasUVAnim" reads
// "Data/Graphics/Animations/<name>.uva" first, current while the clump is
// read. Never throws.
// `quiet`: a model file that cannot be read is not logged again.
std::unique_ptr<CModel> LoadModel(const char* name, const CGlobalsBase& globals, bool quiet = false);

// "Data\Graphics\Animations\<name>.anm"; null for an empty name or a file
// that cannot be read.
RtAnimAnimation* LoadAnimation(const char* name);
void FreeAnimation(RtAnimAnimation* animation);
// The named texture through the DDS reader, filtered linearly; null when
// none is read.
RwTexture* LoadTexture(const char* name);
void FreeTexture(RwTexture* texture);

// A copy of the model's clump for a display entity, which owns it; a model
// with particle emitters gives the copy's atomics emitters of their own.
// Null without a clump or when the copy fails.
RpClump* CloneClump(const CModel& model);

// The render callbacks the loader gives atomics: morphing geometry advances
// by the frame's morph step; UV-animated atomics whose display data says so
// (flag 0x1) show their own UV-animation time. Both then render as the engine does.
RpAtomic* RenderMorphAtomic(RpAtomic* atomic);
RpAtomic* RenderUVAnimatedAtomic(RpAtomic* atomic);
// The morph step of the drawn frame in seconds; 0 holds morphing models still.
void SetMorphStep(float seconds);

}  // namespace ED
