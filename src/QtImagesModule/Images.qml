pragma Singleton
import QtQuick
import QtKite.Images.private 1.0

// Loads image files under names of a view's choosing; show them with the returned URL.
Item {
    ImagesBackend {
        id: backend
    }

    function load(id, filename) {
        return backend.load(id, filename)
    }

    function release(id) {
        return backend.release(id)
    }
}
