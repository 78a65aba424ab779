// The game's face on Windows: a bold sans-serif family asked for by name through DirectWrite,
// which knows every font the system has (Wine's included, which come from the host), and the
// file it is in.
#include <dwrite.h>
#include <windows.h>
#include <wrl/client.h>
// windows.h's RGB macro would stand for display/ddraw.h's RGB from here on.
#undef RGB

#include "platform/pathtext.h"
#include "textfont.h"

namespace pelk::text {
namespace {

using Microsoft::WRL::ComPtr;

// The families tried in turn: Arial is on every Windows; the others where it is not (Wine
// without Microsoft's fonts).
constexpr const wchar_t* kFamilies[] = {L"Arial", L"DejaVu Sans", L"Liberation Sans", L"Tahoma"};

// The file a face of the system's collection is in; empty when it is not a local file.
std::wstring fileOf(IDWriteFont* font) {
  ComPtr<IDWriteFontFace> face;
  UINT32 count = 1;
  ComPtr<IDWriteFontFile> file;
  const void* key = nullptr;
  UINT32 keySize = 0;
  ComPtr<IDWriteFontFileLoader> loader;
  ComPtr<IDWriteLocalFontFileLoader> local;
  UINT32 length = 0;
  if (FAILED(font->CreateFontFace(&face)) || FAILED(face->GetFiles(&count, &file)) ||
      FAILED(file->GetReferenceKey(&key, &keySize)) || FAILED(file->GetLoader(&loader)) ||
      FAILED(loader.As(&local)) || FAILED(local->GetFilePathLengthFromKey(key, keySize, &length))) {
    return {};
  }
  std::wstring path(length + 1, L'\0');
  if (FAILED(local->GetFilePathFromKey(key, keySize, path.data(), length + 1))) return {};
  path.resize(length);
  return path;
}

}  // namespace

const char kFontSource[] = "DirectWrite";

std::string findFont(bool& isBold) {
  isBold = false;
  ComPtr<IDWriteFactory> factory;
  ComPtr<IDWriteFontCollection> fonts;
  if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                 reinterpret_cast<IUnknown**>(factory.GetAddressOf()))) ||
      FAILED(factory->GetSystemFontCollection(&fonts, FALSE))) {
    return {};
  }
  for (const wchar_t* name : kFamilies) {
    UINT32 index = 0;
    BOOL exists = FALSE;
    ComPtr<IDWriteFontFamily> family;
    ComPtr<IDWriteFont> font;
    if (FAILED(fonts->FindFamilyName(name, &index, &exists)) || !exists ||
        FAILED(fonts->GetFontFamily(index, &family)) ||
        FAILED(family->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_BOLD, DWRITE_FONT_STRETCH_NORMAL,
                                            DWRITE_FONT_STYLE_NORMAL, &font))) {
      continue;
    }
    const std::wstring file = fileOf(font.Get());
    if (file.empty()) continue;
    // A face DirectWrite would make bold itself is a regular one: SDL_ttf makes it bold then.
    isBold = font->GetWeight() >= DWRITE_FONT_WEIGHT_BOLD &&
             (font->GetSimulations() & DWRITE_FONT_SIMULATIONS_BOLD) == 0;
    return pathText(file);
  }
  return {};
}

}  // namespace pelk::text
