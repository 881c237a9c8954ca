#include "navdata/target/TargetHistPoint.h"

#include "navdata/target/TargetData.h"

void CTargetHistPoint::FillTargetData(CTargetData& target) const {
    target.Place() = Place();
}

bool CTargetHistPoint::IsSamePlace(const CTargetData& target) const {
    return lat == target.lat && lon == target.lon && elev == target.elev;
}

void CTargetHistPoint::SetFromTargetData(const CTargetData& target) {
    Place() = target.Place();
}

void CTargetHistPoint::CopyFrom(const CTargetHistPoint& other) {
    Place() = other.Place();
    stamp = other.stamp;
}
