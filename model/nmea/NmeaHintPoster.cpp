#include "model/NmeaHintPoster.h"

#include "model/UpdateHints.h"

#include <utility>

CNmeaHintPoster::CNmeaHintPoster()
    : post_(PostUpdateHintUnlessPending)
{
}

CNmeaHintPoster::CNmeaHintPoster(PostFunction post)
    : post_(std::move(post))
{
}
