#pragma once

namespace vesk {

// The commands of the recent-captures panel, sent by its view and its keys and carried out by the controller.
enum class QuickAccessAction { edit, copy, save, pin, reveal, preview, hide, cancelSave };

} // namespace vesk
