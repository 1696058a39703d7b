#pragma once

// The text-recognition state of one image; kept in memory only.
enum class ClipOCRStatus { idle, processing, complete, failed };
