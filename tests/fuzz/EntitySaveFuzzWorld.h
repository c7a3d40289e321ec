#pragma once

// The world of the entity-save harnesses: a map on the harness's entity types,
// the input read into a new entity with the self-describing binary serializer
// (pointed objects inline), and the last turn and release when it goes.
// Header only, so that only the harnesses of the logic link it.
#include "core/BinarySerializer.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/interfaces/C2DVector.h"

#include <cstddef>
#include <cstdint>

namespace QnFuzz {

class CEntitySaveFuzzWorld {
public:
    CEntitySaveFuzzWorld(EGL::CGLEEntitiesProps* types, int mapSize) {
        EGL::CGLEGameLogicParams params;
        params.entitiesProps = types;
        m_world = EGL::CGLEGameLogic::Create(params);
        m_world->NewMap(mapSize, mapSize);
    }
    ~CEntitySaveFuzzWorld() {
        m_world->Tick(nullptr);
        EGL::IGLEGameLogic::Release(m_world);
    }
    CEntitySaveFuzzWorld(const CEntitySaveFuzzWorld&) = delete;
    CEntitySaveFuzzWorld& operator=(const CEntitySaveFuzzWorld&) = delete;

    // Places an entity of the type for player 1 with its behaviours; gives its id.
    uint32_t AddEntity(uint32_t type, EGL::C2DVector position) {
        EGL::CGLEEntityCreator creator;
        creator.type = type;
        creator.playerId = 1;
        creator.position = position;
        return m_world->CreateEntity(creator, true);
    }

    // Reads the input bytes into the entity; true if the read succeeded.
    static bool Read(EGL::CGLEEntity* entity, const uint8_t* data, size_t size) {
        QN::CMemoryStream stream;
        stream.Write(data, static_cast<uint32_t>(size));
        stream.SetPosition(0);
        QN::TReleasePtr<QN::CBinarySerializer> reader(QN::CBinarySerializer::Create(
            QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
        return reader->Deserialize(&stream, entity);
    }

    // As Read, but a failed read or one with objects of foreign classes in its
    // behaviours is refused, as the saved game's loader does: the entity is
    // killed and false given.
    static bool ReadOrKill(EGL::CGLEEntity* entity, const uint8_t* data, size_t size) {
        if (Read(entity, data, size) && entity->RemoveForeignBehaviors() == 0)
            return true;
        entity->Kill(false);
        return false;
    }

    void Turns(int count) {
        for (int turn = 0; turn < count; ++turn)
            m_world->Tick(nullptr);
    }

    // The entity may go in a turn (and be deleted at its end): it is reached by id.
    static void KillIfLeft(uint32_t id) {
        if (EGL::CGLEEntity* left = EGL::GetEntityByID(id))
            left->Kill(false);
    }

private:
    EGL::CGLEGameLogic* m_world = nullptr;
};

}  // namespace QnFuzz
