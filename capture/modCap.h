#pragma once

namespace lorvik {
} // namespace lorvik
