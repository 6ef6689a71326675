// The platform's side of an entity in a document: its host `ITmEntityHost` (the document, the
// id, the update), the entity's own parameter set `ITmEntityParams` (values by platform
// parameter id, saved with the document; a value the entity never set reads as the document's
// and, behind it, the platform default), and the property descriptor that
// `ITmEntity::GetPropertyInfo` fills for the property editor.
#pragma once

#include <map>

#include "tmtyp/ids.h"
#include "tmtyp/values.h"
#include "utb/trmstring.h"
#include "win/types.h"

class ITmDocument;

struct ITmEntityParams {
    // The value converted; 0, false or "" when neither the entity nor a default has one.
    virtual INT getInt(INT id) = 0;
    virtual bool getBool(INT id) = 0;
    virtual double getDouble(INT id) = 0;
    // S_FALSE (and the empty text) when there is no value.
    virtual HRESULT getString(TrmStringW& text, INT id) = 0;
    virtual HRESULT setInt(INT id, INT value) = 0;
    virtual HRESULT setDouble(INT id, double value) = 0;
    // A null text sets the empty one.
    virtual HRESULT setString(INT id, LPCWSTR text) = 0;
    // Back to the default; S_FALSE when the entity held no value of its own.
    virtual HRESULT resetValue(INT id) = 0;

protected:
    ~ITmEntityParams() = default;
};

// The entity's values in front of its document's parameters (the global ones behind those).
class TmEntityParamSet final : public ITmEntityParams {
public:
    explicit TmEntityParamSet(ITmDocument* document) : m_document(document) {}

    INT getInt(INT id) override;
    bool getBool(INT id) override;
    double getDouble(INT id) override;
    HRESULT getString(TrmStringW& text, INT id) override;
    HRESULT setInt(INT id, INT value) override;
    HRESULT setDouble(INT id, double value) override;
    HRESULT setString(INT id, LPCWSTR text) override;
    HRESULT resetValue(INT id) override;

    // The entity's own values, as the document file keeps them.
    const std::map<INT, TRMVariant>& values() const { return m_values; }
    void setValue(INT id, const TRMVariant& value) { m_values[id] = value; }

private:
    bool Find(INT id, TRMVariant& value) const;
    HRESULT Set(INT id, const TRMVariant& value);

    ITmDocument* m_document;
    std::map<INT, TRMVariant> m_values;
};

struct ITmEntityHost {
    // The document holding the entity (borrowed).
    virtual ITmDocument* getDocument() = 0;
    virtual trmWorkID getId() = 0;
    // Tells the platform the entity changed (as ITmObjManager::updateObject with flag 0).
    virtual HRESULT update() = 0;
    // The entity's parameter set (borrowed, lives as long as the host).
    virtual ITmEntityParams* getParams() = 0;

protected:
    ~ITmEntityHost() = default;
};

// Editor kinds of a property descriptor.
inline constexpr INT kTmPropertyNumber = 2;
inline constexpr INT kTmPropertyRecord = 3;
inline constexpr INT kTmPropertyColour = 5;
inline constexpr INT kTmPropertyTextStyle = 8;
inline constexpr INT kTmPropertyChoice = 22;
inline constexpr INT kTmPropertyTextHeight = 43;

// What the property editor shows for one property.
struct TmPropertyInfo {
    INT kind = 0;
    // 1 when the entity does not handle the property (the editor then shows it as it is).
    INT notHandled = 0;
    TrmStringW caption;
    // The texts of a choice (a text array), empty otherwise.
    TRMVariant choices;
    // The specification record a position property stands for; -1 for none.
    INT recordId = -1;
};
