/*
 * Each constructor only fixes which function Post calls: PostUpdateHintUnlessPending or the
 * caller's.
 */
#include "model/nmea/NmeaHintPoster.h"

#include "model/core/UpdateHints.h"

#include <utility>

CNmeaHintPoster::CNmeaHintPoster()
    : post_(PostUpdateHintUnlessPending)
{
}

CNmeaHintPoster::CNmeaHintPoster(PostFunction post)
    : post_(std::move(post))
{
}
