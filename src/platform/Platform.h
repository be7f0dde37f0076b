#pragma once

#include <memory>

namespace vesk {

class FilePanels;
class ScreenAccess;
class Clipboard;
class Recognizer;
class Trash;

// Hands the platform services to the code that needs them. Filled at start-up; tests install fakes.
class Platform {
public:
    static void installDefaults();

    static Trash& trash();
    static void setTrash(std::shared_ptr<Trash> trash);

    static FilePanels& filePanels();
    static void setFilePanels(std::shared_ptr<FilePanels> panels);

    static ScreenAccess& screenAccess();
    static void setScreenAccess(std::shared_ptr<ScreenAccess> access);
    static Clipboard& clipboard();
    static void setClipboard(std::shared_ptr<Clipboard> clipboard);

    // Shared ownership: a recognition keeps its recognizer while it runs on a worker thread.
    static std::shared_ptr<Recognizer> recognizer();
    static void setRecognizer(std::shared_ptr<Recognizer> recognizer);
};

} // namespace vesk
