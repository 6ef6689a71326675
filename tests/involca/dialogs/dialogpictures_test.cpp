// Every dialog of the material database and the palette, shown from its template in English
// and in Russian and rendered to a PNG (kept in the folder TRM_KEEP_DIALOG_PNG names).
#include <gtest/gtest.h>

#include "dialogs/dlgcreatemat.h"
#include "dialogs/dlgmatprop.h"
#include "dialogs/dlgservices.h"
#include "dialogs/dlgtoolbar.h"
#include "engine/gearmaterialmanager.h"
#include "involcatest.h"
#include "resource.h"
#include "win/resource.h"

namespace involca::test {
namespace {

// Copies the title into a fixed buffer, so a title over 255 characters comes back cut. The buffer
// starts zeroed, which leaves an empty string if nothing is read.
std::string Caption(HWND window) {
    WCHAR text[256] = {};
    GetWindowTextW(window, text, 256);
    return trm::ToUtf8(text);
}

struct Language {
    LANGID id;
    const char* suffix;
};
constexpr Language kLanguages[] = {{0x0409, "en"}, {0x0419, "ru"}};

class DialogPictures : public InvolcaTest {
protected:
    // Queues the picture of dialog `templateId`, its caption checked, then `close`.
    void Picture(UINT templateId, const std::string& name, const char* caption, const std::string& close = "click cancel") {
        // Nothing opens here: the steps wait until a later call opens the dialog, so this must
        // come before that call. The last step ends the modal loop. The caption is captured as a
        // pointer, so its text must live until the dialog has run; string literals do.
        PlayDialog(templateId, {
            [this, templateId, name, caption](HWND dialog) {
                // A failed assertion leaves this lambda alone, not the test, so the queued closing
                // step still follows.
                ASSERT_TRUE(dialog) << name;
                EXPECT_EQ(Caption(dialog), caption) << name;
                ExpectPicture(dialog, name);
                (void)templateId;
            },
            close,
        });
    }
};

TEST_F(DialogPictures, MaterialDialogsShowInEnglishAndRussian) {
    // Rows go in step with kLanguages, and the columns follow the order in which the dialogs open
    // below.
    const char* captions[][4] = {
        {"Materials", "Material properties", "Filling of material properties", ""},
        {"Материалы", "Свойства материала", "Заполнение свойств материала", ""},
    };
    for (int l = 0; l < 2; ++l) {
        // Set before the resource scope and the manager exist, so that both are created under this
        // turn's language.
        trm::SetUiLanguage(kLanguages[l].id);
        const std::string suffix = kLanguages[l].suffix;
        InvolcaResourceScope resources;

        ITmObject* object = nullptr;
        CreateGearMaterialManager(&object);
        auto* manager = dynamic_cast<ITmGearMaterialManager*>(object);
        ASSERT_EQ(manager->Open(), S_OK);
        INT index = 0;
        Picture(IDD_MATERIALS, "materials_" + suffix, captions[l][0]);
        EXPECT_EQ(manager->ChooseRecord(index, nullptr), S_FALSE);
        GearMaterial material;
        // Fills a local record, which the two dialogs below still use after the manager is
        // released.
        manager->GetRecord(material, 0);
        manager->Release();

        Picture(IDD_MATPROP, "matprop_" + suffix, captions[l][1]);
        CdlgMatProp properties(&material, nullptr);
        EXPECT_EQ(properties.DoModal(), IDCANCEL);

        Picture(IDD_CREATEMAT, "createmat_" + suffix, captions[l][2]);
        CdlgCreateMat recommended(&material, nullptr);
        EXPECT_EQ(recommended.DoModal(), IDCANCEL);

        // Both kinds share one template, so the kind goes into the picture's name to keep the
        // files apart. Esc closes the palette, and its result is kPaletteNoChoice instead of
        // IDCANCEL.
        for (INT kind : {kPaletteSpurSchemes, kPaletteBevelSchemes}) {
            Picture(IDD_PICTURES, "palette" + std::to_string(kind) + "_" + suffix, captions[l][3], "key esc");
            CdlgToolBar palette(kind, nullptr, 1, 0, 0);
            EXPECT_EQ(palette.DoModal(), kPaletteNoChoice);
        }
    }
}

}  // namespace
}  // namespace involca::test
